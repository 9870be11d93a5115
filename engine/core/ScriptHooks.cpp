/*
 * Turns usage strings into a table of script steps and matches script lines against it. Add parses
 * a usage once into a name and a list of argument shapes. Parse later finds the steps whose name
 * begins the line, takes the first whose shapes fit, checks its numbers, then runs the step's own
 * check. Execute runs the resulting Match, which points into the table, so the table has to
 * outlive it. Malformed usages throw at registration, while bad script lines come back as error
 * text.
 */
#include "engine/core/ScriptHooks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

namespace engine {

// The limits a script can ask for: a day of simulated time is far beyond any scenario, and
// keeps every frame count well inside 64 bits.
namespace {
constexpr double kMaxSeconds = 86400;
constexpr double kMaxCount = 5184000;  // a day of 1/60 s frames
constexpr double kMaxPixels = 1e6;
constexpr double kMaxHours = 876000;  // a hundred years
}  // namespace

// What one argument of a step accepts. Word is the fallback that takes any text, and choices is
// filled for Choice alone.
struct ArgShape {
  enum class Kind { Word, Rest, Seconds, Count, Pixel, Fraction, Hours, Choice };
  std::string placeholder;
  Kind kind = Kind::Word;
  std::vector<std::string> choices;
  bool numeric() const { return kind == Kind::Seconds || kind == Kind::Count || kind == Kind::Pixel || kind == Kind::Fraction || kind == Kind::Hours; }
};

struct ScriptStep {
  std::string usage;
  std::vector<std::string> name;
  std::vector<ArgShape> args;
  size_t required = 0;  // args before the optional group
  bool rest = false;    // the last arg takes the rest of the line
  ScriptSteps::Run run;
  ScriptSteps::Check check;

  std::string nameText() const {
    std::string out;
    for (auto& w : name) out += (out.empty() ? "" : " ") + w;
    return out;
  }
  // Relies on usage being the normalised text that starts with the name: "wait S [NAME]" gives "S
  // [NAME]", and a step without arguments gives an empty string.
  std::string argsText() const {
    std::string n = nameText();
    return usage.size() > n.size() ? usage.substr(n.size() + 1) : std::string();
  }
};

namespace {

bool HasLower(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}
// One lower-case letter is enough, so "wait" is a literal while "NAME" and "on|off" are not.
bool IsLiteral(const std::string& s) { return HasLower(s) && s.find('|') == std::string::npos; }

bool NumberedPlaceholder(const std::string& s, const char* letters) {
  if (s.empty() || !std::strchr(letters, s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The order of the tests matters: alternatives first, then the "..." suffix, then lower-case
// words, and only then the placeholders with a numeric meaning. A capital word that matches none
// of them stays a Word.
ArgShape Classify(const std::string& token) {
  ArgShape a;
  a.placeholder = token;
  if (token.find('|') != std::string::npos) {
    std::vector<std::string> alts;
    size_t start = 0;
    while (true) {
      size_t bar = token.find('|', start);
      alts.push_back(token.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    bool allLiteral = std::all_of(alts.begin(), alts.end(), [](const std::string& s) { return IsLiteral(s); });
    if (allLiteral) {
      a.kind = ArgShape::Kind::Choice;
      a.choices = std::move(alts);
    }
    return a;  // a free word when a placeholder is among the alternatives ("NAME|off")
  }
  if (token.size() > 3 && token.compare(token.size() - 3, 3, "...") == 0) {
    a.kind = ArgShape::Kind::Rest;
    a.placeholder = token.substr(0, token.size() - 3);
    return a;
  }
  if (HasLower(token)) {
    a.kind = ArgShape::Kind::Choice;
    a.choices = {token};
  } else if (token == "S") {
    a.kind = ArgShape::Kind::Seconds;
  } else if (token == "N") {
    a.kind = ArgShape::Kind::Count;
  } else if (token == "HOURS") {
    a.kind = ArgShape::Kind::Hours;
  } else if (NumberedPlaceholder(token, "XY")) {
    a.kind = ArgShape::Kind::Pixel;
  } else if (NumberedPlaceholder(token, "UV")) {
    a.kind = ArgShape::Kind::Fraction;
  }
  return a;
}

// Splits the usage at spaces, takes the leading literals as the name and classifies the rest.
// "wait S [NAME]" becomes the name "wait" with two args, of which one is required.
std::unique_ptr<ScriptStep> ParseUsage(const std::string& usage) {
  auto bad = [&](const std::string& why) { return std::invalid_argument("script step '" + usage + "': " + why); };
  std::vector<std::string> tokens;
  size_t start = 0;
  while (start < usage.size()) {
    size_t space = usage.find(' ', start);
    if (space == std::string::npos) space = usage.size();
    if (space > start) tokens.push_back(usage.substr(start, space - start));
    start = space + 1;
  }
  auto step = std::make_unique<ScriptStep>();
  size_t i = 0;
  // Stops at the first word that is not a plain literal, so a lower-case word after a placeholder
  // becomes an argument with a single choice.
  while (i < tokens.size() && IsLiteral(tokens[i]) && tokens[i][0] != '[' && tokens[i].find("...") == std::string::npos)
    step->name.push_back(tokens[i++]);
  if (step->name.empty()) throw bad("it needs a lower-case name first");
  bool optional = false, closed = false;
  for (; i < tokens.size(); ++i) {
    std::string t = tokens[i];
    if (closed) throw bad("an optional group comes last");
    // The brackets are cut off the words they touch, so "[A B]" works, but a bracket standing
    // alone leaves an empty word and throws.
    if (!t.empty() && t[0] == '[') {
      if (optional) throw bad("optional groups do not nest");
      optional = true;
      step->required = step->args.size();
      t = t.substr(1);
    }
    if (!t.empty() && t.back() == ']') {
      if (!optional) throw bad("']' without '['");
      closed = true;
      t.pop_back();
    }
    if (t.empty()) throw bad("an empty word");
    if (step->rest) throw bad("the rest of the line comes last");
    ArgShape a = Classify(t);
    if (a.kind == ArgShape::Kind::Rest) step->rest = true;
    step->args.push_back(std::move(a));
  }
  if (optional && !closed) throw bad("'[' without ']'");
  if (!optional) step->required = step->args.size();
  // Rebuilt with single spaces, so that Add can spot duplicates whatever their spacing and
  // argsText can cut the name off by its length.
  step->usage.clear();
  for (auto& t : tokens) step->usage += (step->usage.empty() ? "" : " ") + t;
  return step;
}

// Any number, as a word: nullopt when the word is not one; +-inf when out of range.
std::optional<double> NumberOf(const std::string& w) {
  double v = 0;
  auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  // The whole word has to be consumed: "12abc" stops after the 2 and is not a number.
  if (end != w.data() + w.size() || w.empty()) return std::nullopt;
  // A word such as "1e999" still counts as a number, so it can select a numeric step and then fail
  // the range check with a precise message.
  if (ec == std::errc::result_out_of_range) return HUGE_VAL;
  if (ec != std::errc()) return std::nullopt;
  return v;
}

// Tests the count, the fixed words and the kind of the first word. Ranges are left to CheckNumber,
// so a number out of range still fits and gets its own error.
bool Fits(const ScriptStep& s, const std::vector<std::string>& args, bool siblingStartsWithNumber) {
  size_t n = args.size(), total = s.args.size();
  bool hasOptional = s.required < total;
  // The optional group is all or nothing: with 1 required of 3 args, 1 or 3 words fit and 2 do
  // not. More than the total fits only when the last arg takes the rest.
  bool countOk = n == total || (s.rest && n > total) || (hasOptional && n == s.required);
  if (!countOk) return false;
  for (size_t i = 0; i < std::min(n, total); ++i) {
    const ArgShape& a = s.args[i];
    if (a.kind == ArgShape::Kind::Choice && std::find(a.choices.begin(), a.choices.end(), args[i]) == a.choices.end())
      return false;
  }
  if (!s.args.empty() && n > 0) {
    // Given "wait S" and "wait NAME", "wait 3" fits only the first and "wait door" only the
    // second, whichever was registered first.
    bool looksNumeric = NumberOf(args[0]).has_value();
    if (s.args[0].numeric() && !looksNumeric) return false;
    if (!s.args[0].numeric() && siblingStartsWithNumber && looksNumeric) return false;
  }
  return true;
}

StepResult CheckNumber(const ArgShape& a, const std::string& word, double* out) {
  std::optional<double> v = NumberOf(word);
  double lo = 0, hi = 0;
  const char* what = "";
  // The messages spell the limits out, so a changed constant needs its text changed as well.
  switch (a.kind) {
    case ArgShape::Kind::Seconds: lo = 0, hi = kMaxSeconds, what = "seconds from 0 to 86400"; break;
    case ArgShape::Kind::Count: lo = 0, hi = kMaxCount, what = "a whole number from 0 to 5184000"; break;
    case ArgShape::Kind::Pixel: lo = -kMaxPixels, hi = kMaxPixels, what = "screen pixels from -1000000 to 1000000"; break;
    case ArgShape::Kind::Fraction: lo = 0, hi = 1, what = "a fraction of the rect from 0 to 1"; break;
    case ArgShape::Kind::Hours: lo = -kMaxHours, hi = kMaxHours, what = "hours from -876000 to 876000"; break;
    default: return std::nullopt;
  }
  // NaN fails every comparison, so it is refused with the rest.
  bool ok = a.kind == ArgShape::Kind::Seconds ? ParseRunSeconds(word).has_value()
            : a.kind == ArgShape::Kind::Count ? ParseRunFrames(word).has_value()
                                              : v && *v >= lo && *v <= hi;
  // Past this point v holds a value, because both ParseRun functions read the word through
  // NumberOf too.
  if (!ok) return a.placeholder + " is " + what + ", got '" + word + "'";
  *out = *v;
  return std::nullopt;
}

}  // namespace

std::optional<double> ParseRunSeconds(const std::string& word) {
  std::optional<double> v = NumberOf(word);
  // Written as a negated range so that NaN, which from_chars accepts as "nan", is refused.
  if (!v || !(*v >= 0 && *v <= kMaxSeconds)) return std::nullopt;
  return v;
}

std::optional<int64_t> ParseRunFrames(const std::string& word) {
  std::optional<double> v = NumberOf(word);
  // Whole values count however they are written: "2.0" and "1e3" pass, "2.5" does not. The range
  // test comes first, so the cast below cannot overflow.
  if (!v || !(*v >= 0 && *v <= kMaxCount) || std::floor(*v) != *v) return std::nullopt;
  return static_cast<int64_t>(*v);
}

// Gives an empty string when from is past the last word, as when an optional group was left out.
std::string ScriptArgs::rest(size_t from) const {
  std::string out;
  for (size_t i = from; i < words_.size(); ++i) out += (i > from ? " " : "") + words_[i];
  return out;
}

// Defaulted here and not in the header, where ScriptStep is incomplete and unique_ptr could not
// delete it.
ScriptSteps::ScriptSteps() = default;
ScriptSteps::~ScriptSteps() = default;
ScriptSteps::ScriptSteps(ScriptSteps&&) noexcept = default;
ScriptSteps& ScriptSteps::operator=(ScriptSteps&&) noexcept = default;

// Both throws come before the table is touched, so a refused usage leaves it unchanged.
// Registration order is kept because Parse takes the first step that fits.
ScriptSteps& ScriptSteps::Add(const std::string& usage, Run run, Check check) {
  auto step = ParseUsage(usage);
  for (auto& s : steps_)
    if (s->usage == step->usage) throw std::invalid_argument("script step '" + usage + "' is registered twice");
  step->run = std::move(run);
  step->check = std::move(check);
  steps_.push_back(std::move(step));
  return *this;
}

ScriptSteps::Match ScriptSteps::Parse(const std::vector<std::string>& words) const {
  Match m;
  if (words.empty()) {
    m.error = "an empty step";
    return m;
  }
  // The longest matching name wins, with no falling back: if "wait" and "wait until" both exist,
  // "wait until 5" is tried only against "wait until".
  size_t nameLength = 0;
  for (auto& s : steps_)
    if (s->name.size() > nameLength && s->name.size() <= words.size() && std::equal(s->name.begin(), s->name.end(), words.begin()))
      nameLength = s->name.size();
  std::vector<const ScriptStep*> candidates;
  for (auto& s : steps_)
    if (s->name.size() == nameLength && nameLength > 0 && std::equal(s->name.begin(), s->name.end(), words.begin()))
      candidates.push_back(s.get());
  if (candidates.empty()) {
    // "expect foo": name the steps that begin with the known word.
    std::set<std::string> known;
    // The set sorts the names and lists one shared by several steps once.
    for (auto& s : steps_)
      if (s->name.size() > 1 && s->name[0] == words[0]) known.insert(s->nameText());
    if (known.empty()) {
      m.error = "unknown step '" + words[0] + "'";
    } else {
      m.error = "unknown step '" + words[0] + (words.size() > 1 ? " " + words[1] : "") + "'; known:";
      for (auto& k : known) m.error += " " + k + ",";
      m.error.pop_back();
    }
    return m;
  }
  std::vector<std::string> args(words.begin() + static_cast<std::ptrdiff_t>(nameLength), words.end());
  bool numericSibling = std::any_of(candidates.begin(), candidates.end(),
                                    [](const ScriptStep* s) { return !s->args.empty() && s->args[0].numeric(); });
  const ScriptStep* chosen = nullptr;
  for (const ScriptStep* s : candidates)
    if (Fits(*s, args, numericSibling)) {
      chosen = s;
      break;
    }
  // All candidates have the same name, so the first can speak for them in the errors.
  const std::string name = candidates[0]->nameText();
  if (!chosen) {
    m.error = name + " takes ";
    for (size_t i = 0; i < candidates.size(); ++i) {
      std::string a = candidates[i]->argsText();
      m.error += (i ? ", or " : "") + (a.empty() ? std::string("nothing after it") : a);
    }
    return m;
  }
  // Kept parallel to the words, so number(i) and word(i) share an index; words without a numeric
  // placeholder hold NaN.
  std::vector<double> numbers(args.size(), std::nan(""));
  // Bounded by both sizes, since an omitted optional group gives fewer words than args and a rest
  // argument can give more.
  for (size_t i = 0; i < args.size() && i < chosen->args.size(); ++i) {
    const ArgShape& a = chosen->args[i];
    if (!a.numeric()) continue;
    if (auto e = CheckNumber(a, args[i], &numbers[i])) {
      m.error = name + ": " + *e;
      return m;
    }
  }
  m.args = ScriptArgs(std::move(args), std::move(numbers));
  // Runs after the range checks, so a step's own check can rely on its numbers being valid.
  if (chosen->check)
    if (auto e = chosen->check(m.args)) {
      m.error = name + ": " + *e;
      return m;
    }
  // Set last, so each failure above leaves step null, which is what Execute tests. The steps are
  // held by pointer, so this one stays valid when the table grows.
  m.step = chosen;
  return m;
}

StepResult ScriptSteps::Execute(const Match& m, ScriptContext& context) const {
  if (!m.step) return m.error;
  return m.step->run(context, m.args);
}

std::vector<std::string> ScriptSteps::Usages() const {
  std::vector<std::string> out;
  for (auto& s : steps_) out.push_back(s->usage);
  return out;
}

}  // namespace engine
