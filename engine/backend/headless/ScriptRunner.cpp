/*
 * Runs text scripts against a headless engine, where a line is one step that feeds input, changes
 * the world or checks a value. The Add functions register steps as a pattern with a function to
 * run and, for some, a check of the words. ScriptRunner::Read splits and matches the whole script
 * before RunText executes the first step, and the run stops at the first failure. A StepResult
 * carries the reason for a failure, and nullopt means success. Steps that must act inside a frame
 * go through RunInFrame, which queues a closure with the backend's input.
 */
#include "engine/backend/headless/ScriptRunner.h"

#include "engine/core/BoundedRead.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFlow.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// 16 × 2^20 = 16777216 bytes. RunFile applies the limit while reading, and Read applies it again
// because RunText and Check take text that came from no file.
constexpr size_t kMaxScriptBytes = 16u << 20;  // a script is a page of steps, not data
constexpr int kMaxValueDepth = 64;              // nesting of an expected field value

// Follows wrapped() inwards until it meets the headless backend. The exception for a chain without
// one becomes an ordinary step failure in RunText when a step made the call.
HeadlessBackend& Headless() {
  Backend* b = Engine::Get().backend();
  while (b && !dynamic_cast<HeadlessBackend*>(b)) b = b->wrapped();  // under a recording
  if (!b) throw std::logic_error("scripts run on the headless backend");
  return *static_cast<HeadlessBackend*>(b);
}

// Takes the text only if strtod consumes all of it and the result is finite: "1.5" gives 1.5,
// while "1.5s", "inf" and an empty text give nullopt.
std::optional<double> ParseNumber(const std::string& s) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || !end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The tolerance is 1e-4 for expected values up to 1 in size and grows with larger ones: an
// expected 500 accepts a difference of 0.05.
bool CloseEnough(double got, double want) { return std::abs(got - want) <= 1e-4 * std::max(1.0, std::abs(want)); }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string SceneList() {
  std::string out;
  for (auto& n : SceneManager::Names()) out += (out.empty() ? "" : ", ") + Quoted(n);
  return out;
}

// The last error line that mentions `fragment`, for a failure's reason.
std::string LastErrorAbout(const std::string& fragment) {
  auto lines = Log::Captured();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (it->level == LogLevel::Error && it->text.find(fragment) != std::string::npos) return it->text;
  // Empty means that no reason was found; the load step then leaves it out of its message.
  return "";
}

// ---- pointer input -------------------------------------------------------------------------

void Tap(ScriptContext& run, Vec2 p, int finger) {
  // Down and up go into separate frames, so code that polls once a frame sees the press and then
  // the release. Queued together, both would be applied in the same poll.
  Headless().PointerDown(p, finger);
  run.RunFrames(1);
  Headless().PointerUp(p, finger);
  run.RunFrames(1);
}

void Drag(ScriptContext& run, Vec2 from, Vec2 to, double seconds) {
  // At least one move frame, so a drag of 0 seconds still passes through its end point. At 1/60 s
  // a frame, 0.5 s gives 30 moves after the frame of the touch.
  int64_t frames = std::max<int64_t>(1, std::llround(seconds / run.frameSeconds()));
  Headless().PointerDown(from, 0);
  run.RunFrames(1);
  for (int64_t i = 1; i <= frames; ++i) {
    // i runs up to and including frames, so the last t is exactly 1 and the finger is at the end
    // point before it lifts.
    float t = float(double(i) / double(frames));
    Headless().PointerMove(from + (to - from) * t, 0);
    run.RunFrames(1);
  }
  Headless().PointerUp(to, 0);
  run.RunFrames(1);
}

// A point of a UI object's rect in screen pixels, u and v from its bottom left corner.
StepResult RectPoint(ScriptContext& run, const std::string& name, double u, double v, Vec2* out) {
  Object* o = run.Find(name);
  if (!o) return "no active object " + Quoted(name);
  if (!o->GetComponent<RectTransform>() && !o->GetComponent<Canvas>()) return Quoted(name) + " is not a UI object (it has no RectTransform)";
  UiSpace s = RectTransform::SpaceOf(*o);
  // A rect holds its left and bottom edges but not its right and top ones: a point at u or v = 1
  // is kept half a unit inside, so it lands on the object as the script means.
  auto inside = [](float size, double f) {
    // For a width of 100, f = 1 gives 100 and is pulled back to 99.5, and a negative f is raised
    // to 0. A size under 1 is not clamped, because below 0.5 the upper bound would fall under the
    // lower one, which std::clamp does not allow.
    float at = size * float(f);
    return size >= 1 ? std::clamp(at, 0.0f, size - 0.5f) : at;
  };
  Vec2 local{s.rect.x + inside(s.rect.width, u), s.rect.y + inside(s.rect.height, v)};
  *out = ToScreen(s.toScreen, local);
  return std::nullopt;
}

// ---- components and fields -----------------------------------------------------------------

StepResult FindComponent(ScriptContext& run, const std::string& object, const std::string& type, Object** o,
                         Component** c, const TypeInfo** info) {
  *o = run.Find(object, true);
  // Object, type and component are tested in this order, so the message names the first word that
  // is wrong. Inactive objects are found too.
  if (!*o) return "no object " + Quoted(object);
  *info = ComponentRegistry::Find(type);
  if (!*info) return "unknown component " + Quoted(type);
  // A match needs the very TypeInfo the registry returned. When the object has several components
  // of the type, the first living one is taken.
  for (auto& each : (*o)->components())
    if (each->IsAlive() && each->typeInfo() == *info) {
      *c = each.get();
      return std::nullopt;
    }
  return Quoted(object) + " has no " + type;
}

// Every object carries a Transform, which is no component: its values are read here.
std::optional<Value> TransformField(const Transform& t, const std::string& field) {
  if (field == "position") return FieldCodec<Vec3>::Get(t.position());
  if (field == "localPosition") return FieldCodec<Vec3>::Get(t.localPosition());
  // Both names give Euler angles, so a script compares three numbers and not a quaternion.
  if (field == "eulerAngles" || field == "rotation") return FieldCodec<Vec3>::Get(t.eulerAngles());
  if (field == "localEulerAngles" || field == "localRotation") return FieldCodec<Vec3>::Get(t.localEulerAngles());
  if (field == "localScale") return FieldCodec<Vec3>::Get(t.localScale());
  if (field == "lossyScale") return FieldCodec<Vec3>::Get(t.lossyScale());
  return std::nullopt;
}

// A scan of brackets that runs before the JSON parser sees the text: "[[1], 2]" gives 2, and a
// plain word gives 0.
int Depth(const std::string& text) {
  int depth = 0, most = 0;
  for (char c : text) {
    if (c == '[' || c == '{') most = std::max(most, ++depth);
    if (c == ']' || c == '}') --depth;
  }
  return most;
}

// Kinds must agree before values do, so the text "1" does not equal the number 1. Lists compare in
// order, and numbers get the CloseEnough tolerance at any level of nesting.
bool SameValue(const Value& got, const nlohmann::json& want) {
  if (got.isNull()) return want.is_null();
  if (got.isBool()) return want.is_boolean() && want.get<bool>() == got.boolean();
  if (got.isNumber()) return want.is_number() && CloseEnough(got.number(), want.get<double>());
  if (got.isText()) return want.is_string() && want.get<std::string>() == got.text();
  if (got.isList()) {
    if (!want.is_array() || want.size() != got.list().size()) return false;
    for (size_t i = 0; i < want.size(); ++i)
      if (!SameValue(got.list()[i], want[i])) return false;
    return true;
  }
  if (!want.is_object() || want.size() != got.map().size()) return false;
  // The sizes are equal here, so finding every key of got in want also rules out extra keys in
  // want. contains must come first, since operator[] on a const json may not be given a missing
  // key.
  for (const auto& [k, v] : got.map())
    if (!want.contains(k) || !SameValue(v, want[k])) return false;
  return true;
}

// The expected text of a field against its value: a text as it stands, anything else as a scene
// file writes it ([1, 0, 0, 1], true, 0.5), numbers with a small tolerance.
StepResult CompareField(const std::string& label, const Value& got, const std::string& want) {
  // The raw text is compared before any parsing, so a text field holding true matches the word
  // true, which the parser would turn into a bool.
  if (got.isText() && got.text() == want) return std::nullopt;
  nlohmann::json parsed;
  bool ok = Depth(want) <= kMaxValueDepth;
  if (ok) {
    // The false turns exceptions off: text that is no JSON comes back as a discarded value.
    parsed = nlohmann::json::parse(want, nullptr, false);
    ok = !parsed.is_discarded();
  }
  // Only a field that is not a text gets this message. For a text field, words that are no JSON
  // are a plain mismatch and fall through to the last line.
  if (!ok && !got.isText()) return label + ": " + Quoted(want) + " is not a value as a scene file writes it";
  if (ok && SameValue(got, parsed)) return std::nullopt;
  return label + ": expected " + want + ", got " + (got.isText() ? got.text() : SceneText(got));
}

// The argument of a bound operation, by the kind its table declares.
StepResult OperationArg(const OperationInfo& op, const std::string& label, const ScriptArgs& a, size_t at, Value* out) {
  bool given = a.has(at);
  // An empty argKind declares an operation without an argument; out then keeps the value the
  // caller gave it.
  if (op.argKind.empty()) {
    if (given) return label + " takes no argument";
    return std::nullopt;
  }
  if (!given) return label + " needs " + (op.argKind == "text" ? "a text" : op.argKind == "bool" ? "true or false" : "a number") + " argument";
  std::string text = a.rest(at);
  if (op.argKind == "text") {
    *out = text;
  } else if (op.argKind == "bool") {
    if (text != "true" && text != "false") return label + " takes true or false, got " + Quoted(text);
    *out = text == "true";
  } else if (op.argKind == "int") {
    auto n = ParseNumber(text);
    // The floor test refuses fractions such as 2.5, while 2.0 and 1e3 pass as whole numbers. The
    // range is tested before the cast, which is undefined for a double that does not fit.
    if (!n || std::floor(*n) != *n || std::abs(*n) > 2147483647.0) return label + " takes a 32-bit whole number, got " + Quoted(text);
    *out = int64_t(*n);
  } else if (op.argKind == "float") {
    auto n = ParseNumber(text);
    // 3.4e38 lies just under the largest float, so a value that passes here also fits a float.
    if (!n || std::abs(*n) > 3.4e38) return label + " takes a finite number, got " + Quoted(text);
    *out = *n;
  } else {
    // The table may declare other kinds, and those have no form in a script, so the call is
    // refused before the operation runs.
    return label + " takes an argument a script cannot give";
  }
  return std::nullopt;
}

// The value of OBJECT COMPONENT FIELD (words 0 to 2), as a scene file writes it; a Transform's
// values are read from the object.
StepResult ReadField(ScriptContext& run, const ScriptArgs& a, Value* out) {
  if (a.word(1) == "Transform") {
    Object* o = run.Find(a.word(0), true);
    if (!o) return "no object " + Quoted(a.word(0));
    auto got = TransformField(o->transform(), a.word(2));
    if (!got)
      return "Transform has no field " + Quoted(a.word(2)) +
             " (it has position, localPosition, eulerAngles, localEulerAngles, localScale, lossyScale)";
    *out = *got;
    return std::nullopt;
  }
  Object* o = nullptr;
  Component* c = nullptr;
  const TypeInfo* t = nullptr;
  if (auto e = FindComponent(run, a.word(0), a.word(1), &o, &c, &t)) return e;
  const FieldInfo* f = t->FindField(a.word(2));
  if (!f) {
    std::string known;
    for (auto& each : t->fields) known += (known.empty() ? "" : ", ") + each.name;
    return a.word(1) + " has no field " + Quoted(a.word(2)) + (known.empty() ? "" : " (it has " + known + ")");
  }
  // A field can be registered without a getter, and calling the empty function below would throw.
  if (!f->get) return a.word(1) + "." + a.word(2) + " of " + Quoted(a.word(0)) + " cannot be read back";
  *out = f->get(*c);
  return std::nullopt;
}

// "< VALUE", "> VALUE" or "~ VALUE TOLERANCE" (words 3 on) against a number.
StepResult CompareNumber(const std::string& label, const Value& got, const std::string& op, const ScriptArgs& a) {
  if (!got.isNumber()) return label + " is not a number: " + (got.isText() ? got.text() : SceneText(got));
  // Counted from OBJECT on: three words name the field, then come the operator and the value,
  // which makes 5; a tolerance makes 6.
  size_t need = op == "~" ? 6 : 5;
  if (a.size() != need) return std::string(op == "~" ? "~ takes a value and a tolerance" : op + " takes one value");
  auto want = ParseNumber(a.word(4));
  // < and > get a tolerance of 0, so the one test below covers all three operators.
  auto tol = op == "~" ? ParseNumber(a.word(5)) : std::optional<double>(0);
  if (!want || !tol || *tol < 0) return label + ": " + Quoted(a.rest(4)) + " is not a number (and a tolerance of 0 or more)";
  double v = got.number();
  // < and > are strict, while ~ includes its bounds: "~ 10 0.5" accepts 9.5 and 10.5.
  bool ok = op == "<" ? v < *want : op == ">" ? v > *want : std::abs(v - *want) <= *tol;
  if (ok) return std::nullopt;
  std::string expected = op == "~" ? a.word(4) + " within " + a.word(5) : op + " " + a.word(4);
  return label + ": expected " + expected + ", got " + SceneText(got);
}

// ---- dates ---------------------------------------------------------------------------------

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that the leap day comes last: January and February belong to
  // the year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days. Division truncates toward zero, so y - 399 makes negative
  // years round down: -1 gives (-1 - 399) / 400 = -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The day within a year that starts on 1 March, from 0. January is month 10 of that year, so 1
  // January gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01. For that date y is 1969, era 4,
  // yoe 369 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "YYYY-MM-DD" and "HH:MM:SS" (UTC) as Unix seconds.
std::optional<int64_t> ParseMoment(const std::string& date, const std::string& time) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The trailing %c reads something only when text follows the third number, which makes the count
  // 4 and refuses it. The fixed length rules out short forms such as 2024-1-5.
  if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3) return std::nullopt;
  if (time.size() != 8 || std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3) return std::nullopt;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month is tested before it indexes kDays. The table allows 29 days for February, and the
  // last condition takes the 29th back outside leap years: 2000 and 2024 have it, 2100 does not.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap)) return std::nullopt;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
  // 1970-01-02 00:00:01 gives 1 * 86400 + 1 = 86401.
  return DaysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s;
}

// ---- the steps -----------------------------------------------------------------------------

StepResult NoProfile() { return std::string("the profile is not available"); }

StepResult CheckKey(const std::string& key) {
  if (!ValidPreferenceKey(key)) return "not a profile key: \"" + key + "\"";
  return std::nullopt;
}

void AddInputSteps(ScriptSteps& steps) {
  steps.Add("quit", [](ScriptContext& run, const ScriptArgs&) -> StepResult {
    run.EndScript();
    return std::nullopt;
  });
  // A wait of 0 runs no frame, and any longer one runs at least one.
  steps.Add("wait S", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    run.RunSeconds(a.number(0));
    return std::nullopt;
  });
  steps.Add("frames N", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    run.RunFrames(a.count(0));
    return std::nullopt;
  });
  steps.Add("press NAME...", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    std::string name = a.rest(0);
    Object* o = run.Find(name);
    if (!o) return "no active object " + Quoted(name) + " to press";
    // The click runs inside the next frame, as a real one would: a scene change it asks for
    // then waits for the frame's end instead of freeing the button under its own feet.
    Ref<Object> target(o);
    bool pressed = false;
    // Stays as the reason when the game has quit, because then no frame runs and the closure below
    // is not reached.
    std::string why = "the frame did not run";
    run.RunInFrame([&] {
      // Looked up again through the Ref, because a change applied earlier in the same poll may
      // have destroyed the object after Find returned it.
      if (Object* t = target.Get())
        pressed = PressUiObject(*t, &why);
      else
        why = "it was destroyed";
    });
    if (!pressed) return "cannot press " + Quoted(name) + ": " + why;
    return std::nullopt;
  });
  auto key = [](const ScriptArgs& a) -> StepResult {
    if (KeyFromName(a.word(0)) == Key::None) return "unknown key " + Quoted(a.word(0));
    return std::nullopt;
  };
  steps.Add(
      "key KEY",
      [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
        Headless().PressKey(KeyFromName(a.word(0)));
        // The key goes down in the first frame and up in the second, so the next step finds it
        // released.
        run.RunFrames(2);
        return std::nullopt;
      },
      key);
  // Keys held together for some seconds: "hold up left 2" turns while accelerating.
  steps.Add(
      "hold KEYS...",
      [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
        std::vector<Key> keys;
        // The last word is the time and is left out: "hold up left 2" gives two keys.
        for (size_t i = 0; i + 1 < a.size(); ++i) keys.push_back(KeyFromName(a.word(i)));
        for (Key k : keys) Headless().HoldKey(k, true);
        // The dereference relies on the check below, which refuses a last word that is not a
        // number from 0 to 86400.
        run.RunSeconds(*ParseNumber(a.word(a.size() - 1)));
        for (Key k : keys) Headless().HoldKey(k, false);
        // HoldKey only queues the releases; this frame delivers them before the next step starts.
        run.RunFrames(1);
        return std::nullopt;
      },
      [](const ScriptArgs& a) -> StepResult {
        if (a.size() < 2) return std::string("hold takes one or more keys and then seconds: hold KEY... S");
        auto s = ParseNumber(a.word(a.size() - 1));
        if (!s || *s < 0 || *s > 86400) return "seconds from 0 to 86400 come last, got " + Quoted(a.word(a.size() - 1));
        for (size_t i = 0; i + 1 < a.size(); ++i)
          if (KeyFromName(a.word(i)) == Key::None) return "unknown key " + Quoted(a.word(i));
        return std::nullopt;
      });
  steps.Add("touch X Y", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Tap(run, {float(a.number(0)), float(a.number(1))}, 0);
    return std::nullopt;
  });
  // Differs from touch only in the finger: -1 makes the backend move the mouse and use button 0.
  steps.Add("click X Y", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Tap(run, {float(a.number(0)), float(a.number(1))}, -1);
    return std::nullopt;
  });
  steps.Add("drag X1 Y1 X2 Y2 S", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Drag(run, {float(a.number(0)), float(a.number(1))}, {float(a.number(2)), float(a.number(3))}, a.number(4));
    return std::nullopt;
  });
  steps.Add("tap NAME [U V]", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Vec2 p;
    // Without U and V the tap lands in the middle of the rect.
    if (auto e = RectPoint(run, a.word(0), a.has(1) ? a.number(1) : 0.5, a.has(2) ? a.number(2) : 0.5, &p)) return e;
    Tap(run, p, 0);
    return std::nullopt;
  });
  steps.Add("drag NAME U1 V1 U2 V2 S", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Vec2 from, to;
    if (auto e = RectPoint(run, a.word(0), a.number(1), a.number(2), &from)) return e;
    // Both points are turned into screen pixels before the drag starts, so the end point stays put
    // even if the drag moves the object.
    if (auto e = RectPoint(run, a.word(0), a.number(3), a.number(4), &to)) return e;
    Drag(run, from, to, a.number(5));
    return std::nullopt;
  });
}

void AddWorldSteps(ScriptSteps& steps) {
  steps.Add("load NAME...", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    std::string name = a.rest(0);
    if (!SceneManager::Exists(name)) return "no scene named " + Quoted(name) + "; registered: " + SceneList();
    if (!run.RunInFrame([name] { SceneManager::LoadScene(name); })) return std::string("the frame did not run");
    // RunInFrame tells only that the call ran. The active scene's name shows whether the load took
    // effect, so a scene that is not active after that one frame counts as failed.
    if (SceneManager::activeName() != name) {
      std::string why = LastErrorAbout(name);
      return "scene " + Quoted(name) + " did not load" + (why.empty() ? "" : ": " + why);
    }
    return std::nullopt;
  });
  steps.Add("load-delay S", [](ScriptContext&, const ScriptArgs& a) -> StepResult {
    Engine::Get().scenes().SetLoadDelay(a.number(0));
    return std::nullopt;
  });
  // The window's focus, through the backend's event path: a loss pauses the game (when the
  // settings say so), a gain resumes it.
  steps.Add("focus lost|gained", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    // SetFocus only queues the event, so the frame after it is needed to deliver it.
    Headless().SetFocus(a.word(0) == "gained");
    run.RunFrames(1);
    return std::nullopt;
  });
  steps.Add("shift-clock HOURS", [](ScriptContext&, const ScriptArgs& a) -> StepResult {
    // Rounded to whole seconds: 1.5 hours shifts the clock by 5400 seconds.
    Engine::Get().wallClock().Shift(std::chrono::seconds(std::llround(a.number(0) * 3600.0)));
    return std::nullopt;
  });
  steps.Add(
      "clock-start YYYY-MM-DD HH:MM:SS",
      [](ScriptContext&, const ScriptArgs& a) -> StepResult {
        Engine& e = Engine::Get();
        // The dereference relies on the check below having accepted the same two words.
        auto at = WallClock::TimePoint(std::chrono::seconds(*ParseMoment(a.word(0), a.word(1))));
        e.wallClock().SetNow(at, e.clock().realTime);
        return std::nullopt;
      },
      [](const ScriptArgs& a) -> StepResult {
        if (!ParseMoment(a.word(0), a.word(1)))
          return "a moment is YYYY-MM-DD HH:MM:SS (UTC, from 1970 on), got " + Quoted(a.rest(0));
        return std::nullopt;
      });
  steps.Add("call OBJECT COMPONENT OPERATION [ARG...]", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Object* o = nullptr;
    Component* c = nullptr;
    const TypeInfo* t = nullptr;
    if (auto e = FindComponent(run, a.word(0), a.word(1), &o, &c, &t)) return e;
    const OperationInfo* op = t->FindOperation(a.word(2));
    if (!op) {
      std::string known;
      for (auto& each : t->operations) known += (known.empty() ? "" : ", ") + each.name;
      return a.word(1) + " has no operation " + Quoted(a.word(2)) + (known.empty() ? "" : " (it has " + known + ")");
    }
    const std::string label = a.word(1) + "." + op->name;
    Value arg;
    if (auto e = OperationArg(*op, label, a, 3, &arg)) return e;
    Ref<Component> target(c);
    // Failure is assumed until the operation returns: the text stays if no frame runs, is replaced
    // if the component is gone or the call throws, and is cleared only after success.
    std::string failure = "the frame did not run";
    run.RunInFrame([&] {
      Component* live = target.Get();
      if (!live) return void(failure = Quoted(a.word(0)) + " was destroyed");
      // Caught inside the closure, so that an exception from the operation does not unwind through
      // the engine's frame.
      try {
        op->call(*live, arg);
        failure.clear();
      } catch (const std::exception& e) {
        failure = label + " failed: " + e.what();
      }
    });
    if (!failure.empty()) return failure;
    return std::nullopt;
  });
}

void AddExpectSteps(ScriptSteps& steps) {
  steps.Add("expect text NAME [TEXT...]", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Object* o = run.Find(a.word(0));
    if (!o) return "no active object " + Quoted(a.word(0));
    Text* t = o->GetComponent<Text>();
    // The object's own Text wins. The search among its children lets a script name a button and
    // check the label beneath it.
    if (!t) t = o->GetComponentInChildren<Text>();
    if (!t) return "object " + Quoted(a.word(0)) + " has no text";
    std::string want = a.rest(1);
    if (t->text != want) return "text of " + Quoted(a.word(0)) + ": expected " + Quoted(want) + ", got " + Quoted(t->text);
    return std::nullopt;
  });
  steps.Add("expect active NAME true|false", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    // Inactive objects are invisible to look-ups, so search every object by name or path.
    Object* found = run.Find(a.word(0), true);
    if (!found) return "no object " + Quoted(a.word(0));
    bool want = a.flag(1), got = found->activeInHierarchy();
    if (got != want) return Quoted(a.word(0)) + " is " + (got ? "active" : "inactive") + ", expected " + (want ? "active" : "inactive");
    return std::nullopt;
  });
  steps.Add("expect enabled OBJECT COMPONENT true|false", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Object* o = nullptr;
    Component* c = nullptr;
    const TypeInfo* t = nullptr;
    if (auto e = FindComponent(run, a.word(0), a.word(1), &o, &c, &t)) return e;
    bool want = a.flag(2);
    if (c->enabled() != want)
      return "the " + a.word(1) + " on " + Quoted(a.word(0)) + " is " + (c->enabled() ? "enabled" : "disabled") + ", expected " +
             (want ? "enabled" : "disabled");
    return std::nullopt;
  });
  steps.Add("expect interactable NAME true|false", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Object* o = run.Find(a.word(0), true);
    if (!o) return "no object " + Quoted(a.word(0));
    Selectable* s = o->GetComponent<Selectable>();
    if (!s) return Quoted(a.word(0)) + " has no widget that takes input";
    bool want = a.flag(1), got = s->IsInteractable();
    if (got != want) return Quoted(a.word(0)) + " is " + (got ? "" : "not ") + "interactable, expected " + (want ? "interactable" : "not");
    return std::nullopt;
  });
  steps.Add("expect field OBJECT COMPONENT FIELD VALUE...", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    const std::string label = a.word(1) + "." + a.word(2) + " of " + Quoted(a.word(0));
    Value got;
    if (auto e = ReadField(run, a, &got)) return e;
    const std::string& op = a.word(3);
    // The first word of the value picks the comparison, so an expected value that starts with a
    // lone <, > or ~ is read as an operator even when the field is a text.
    if (op == "<" || op == ">" || op == "~") return CompareNumber(label, got, op, a);
    return CompareField(label, got, a.rest(3));
  });
  steps.Add("print OBJECT COMPONENT FIELD", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Value got;
    if (auto e = ReadField(run, a, &got)) return e;
    std::string line = a.word(0) + " " + a.word(1) + " " + a.word(2) + " = " + (got.isText() ? got.text() : SceneText(got));
    std::fprintf(stdout, "%s\n", line.c_str());
    // Flushed at once, because stdout is usually buffered when it goes to a pipe or a file, and
    // the line would otherwise appear late.
    std::fflush(stdout);
    Log::Info("print: " + line);
    return std::nullopt;
  });
  steps.Add("field OBJECT COMPONENT FIELD VALUE...", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Object* o = nullptr;
    Component* c = nullptr;
    const TypeInfo* t = nullptr;
    if (auto e = FindComponent(run, a.word(0), a.word(1), &o, &c, &t)) return e;
    const FieldInfo* f = t->FindField(a.word(2));
    if (!f) return a.word(1) + " has no field " + Quoted(a.word(2));
    if (f->readOnly) return a.word(1) + "." + a.word(2) + " is computed by the component and cannot be set";
    // The value as a scene file writes it; a word that is no JSON is a text.
    const std::string text = a.rest(3);
    // Starts as the raw text and changes only if the parse and the conversion both succeed: 5
    // becomes a number, while red stays a text, as does anything nested deeper than
    // kMaxValueDepth.
    Value v = text;
    if (Depth(text) <= kMaxValueDepth) {
      auto parsed = nlohmann::json::parse(text, nullptr, false);
      if (!parsed.is_discarded()) {
        try {
          v = ToValue(parsed);
        } catch (const std::exception&) {
          v = text;
        }
      }
    }
    FieldContext ctx;
    ctx.self = o;
    // Lets a setter look up another object by name or path, inactive ones included. run is
    // captured by reference, so ctx must not outlive this step.
    ctx.resolve = [&run](const std::string& path) { return run.Find(path, true); };
    try {
      // Runs between frames, unlike the operation of a call step, which runs inside one. An
      // exception from the setter becomes a failure that names the field.
      f->set(*c, v, ctx);
    } catch (const std::exception& e) {
      return a.word(1) + "." + a.word(2) + ": " + e.what();
    }
    return std::nullopt;
  });
  steps.Add("expect near NAME1 NAME2 METRES", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
    Object* one = run.Find(a.word(0), true);
    Object* two = run.Find(a.word(1), true);
    if (!one) return "no object " + Quoted(a.word(0));
    if (!two) return "no object " + Quoted(a.word(1));
    float d = glm::length(one->transform().position() - two->transform().position());
    double want = *ParseNumber(a.word(2));
    // METRES is an upper limit that itself passes: objects exactly that far apart are near.
    // Positions of inactive objects count too.
    if (double(d) > want)
      return Quoted(a.word(0)) + " and " + Quoted(a.word(1)) + " are " + std::to_string(d) + " m apart, expected at most " + a.word(2);
    return std::nullopt;
  }, [](const ScriptArgs& a) -> StepResult {
    auto m = ParseNumber(a.word(2));
    if (!m || *m < 0) return "a distance in metres (0 or more), got " + Quoted(a.word(2));
    return std::nullopt;
  });
  steps.Add("expect count PREFIX N", [](ScriptContext&, const ScriptArgs& a) -> StepResult {
    const std::string& prefix = a.word(0);
    int64_t n = 0;
    // compare looks at the start of the name only, and a name shorter than the prefix differs: for
    // Coin, "Coin" and "Coin (2)" are counted and "Co" is not.
    for (auto& o : ActiveScene().objects())
      if (o->IsAlive() && o->activeInHierarchy() && o->name().compare(0, prefix.size(), prefix) == 0) ++n;
    // The count must match exactly; more objects than N fail as well as fewer.
    if (n != a.count(1))
      return std::to_string(n) + " active object" + (n == 1 ? "" : "s") + " named " + Quoted(prefix + "...") + ", expected " +
             std::to_string(a.count(1));
    return std::nullopt;
  });
  steps.Add("expect scene NAME...", [](ScriptContext&, const ScriptArgs& a) -> StepResult {
    std::string want = a.rest(0);
    if (SceneManager::activeName() != want)
      return "active scene is " + Quoted(SceneManager::activeName()) + ", expected " + Quoted(want);
    return std::nullopt;
  });
  steps.Add("expect log TEXT...", [](ScriptContext&, const ScriptArgs& a) -> StepResult {
    std::string want = a.rest(0);
    if (!Log::Contains(want)) return "no log line contains " + Quoted(want);
    return std::nullopt;
  });
}

// The steps keep the hooks pointer, so the hooks must outlive the ScriptSteps. With null hooks the
// steps are still registered and fail only when they run, so a script that uses them can be
// checked without a profile.
void AddProfileSteps(ScriptSteps& steps, ScriptHooks* hooks) {
  steps.Add(
      "set KEY int|float|text|color VALUE...",
      [hooks](ScriptContext&, const ScriptArgs& a) -> StepResult {
        if (!hooks) return NoProfile();
        // The check below parses the same words and reports the reason for a bad value, so none is
        // asked for here and the result is dereferenced without a test.
        auto value = ParsePreferenceValue(a.word(1), a.rest(2), nullptr);
        if (auto refused = hooks->SetProfile(a.word(0), *value)) return "set " + a.word(0) + ": " + *refused;
        return std::nullopt;
      },
      [](const ScriptArgs& a) -> StepResult {
        if (auto e = CheckKey(a.word(0))) return e;
        std::string why;
        if (!ParsePreferenceValue(a.word(1), a.rest(2), &why)) return why;
        return std::nullopt;
      });
  auto key = [](const ScriptArgs& a) { return CheckKey(a.word(0)); };
  steps.Add(
      "expect profile KEY absent",
      [hooks](ScriptContext&, const ScriptArgs& a) -> StepResult {
        if (!hooks) return NoProfile();
        if (auto got = hooks->ProfileText(a.word(0))) return "profile " + a.word(0) + ": expected absent, got " + Quoted(*got);
        return std::nullopt;
      },
      key);
  steps.Add(
      "expect profile KEY VALUE...",
      [hooks](ScriptContext&, const ScriptArgs& a) -> StepResult {
        if (!hooks) return NoProfile();
        auto got = hooks->ProfileText(a.word(0));
        std::string want = a.rest(1);
        if (!got) return "profile " + a.word(0) + ": expected " + Quoted(want) + ", but the key is absent";
        if (*got == want) return std::nullopt;
        // After the exact match, two texts that both read as numbers are compared as numbers: a
        // stored 0.5 meets an expected 0.50.
        auto g = ParseNumber(*got), w = ParseNumber(want);
        if (g && w && CloseEnough(*g, *w)) return std::nullopt;
        return "profile " + a.word(0) + ": expected " + Quoted(want) + ", got " + Quoted(*got);
      },
      key);
}

}  // namespace

// ---- the runner ----------------------------------------------------------------------------

void ScriptRunner::AddEngineSteps(ScriptSteps& steps, ScriptHooks* hooks) {
  AddInputSteps(steps);
  AddWorldSteps(steps);
  AddExpectSteps(steps);
  AddProfileSteps(steps, hooks);
}

ScriptRunner::ScriptRunner(HeadlessRunner& runner, ScriptHooks* hooks) : runner_(runner) {
  // The engine's steps go in before those of the hooks, and Check uses the same order, so that
  // both work from the same table.
  AddEngineSteps(steps_, hooks);
  if (hooks) hooks->AddSteps(steps_);
}

std::vector<std::string> ScriptRunner::Split(const std::string& line, std::string* error) {
  std::vector<std::string> words;
  std::string cur;
  // any records that a word has begun, which tells an empty quoted word from no word: "" yields an
  // empty word, while a run of spaces yields none.
  bool inQuotes = false, any = false;
  for (char c : line) {
    if (c == '"') {
      // Quotes only switch the meaning of blanks and #, and are dropped. They can open inside a
      // word: a"b c"d becomes the one word ab cd.
      inQuotes = !inQuotes;
      any = true;
    } else if (!inQuotes && (c == ' ' || c == '\t')) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else if (!inQuotes && c == '#' && !any) {
      // Only a # at the start of a word gets here, so item#2 stays one word.
      break;  // comment
    } else {
      cur += c;
      any = true;
    }
  }
  if (inQuotes && error) *error = "unclosed quote";
  if (any) words.push_back(cur);
  return words;
}

// Stops at the first bad line and returns its number and reason. With a null out it only checks
// the lines.
ScriptResult ScriptRunner::Read(const std::string& text, const ScriptSteps& steps, std::vector<Line>* out) {
  if (text.size() > kMaxScriptBytes) return {false, 0, "the script is larger than 16 MiB"};
  size_t pos = 0;
  // Editors on some systems start a file with a byte order mark.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  int n = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // The last line may lack its line end; pos then moves past the end of the text and the loop
    // stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Blank and comment lines are counted too, so the numbers agree with those in an editor.
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // CRLF line ends
    for (size_t i = 0; i < line.size(); ++i) {
      // Without the unsigned cast, bytes from 0x80 up could be negative and count as control
      // characters, and UTF-8 text would be refused.
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (c == 0) return {false, n, "NUL byte in column " + std::to_string(i + 1)};
      if ((c < 0x20 && c != '\t') || c == 0x7f) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "control character 0x%02X in column %zu", c, i + 1);
        return {false, n, buf};
      }
    }
    std::string err;
    auto words = Split(line, &err);
    if (!err.empty()) return {false, n, err};
    if (words.empty()) continue;
    // Keeps the match along with the text, so that RunText can execute the line without parsing it
    // again.
    Line l{n, line, steps.Parse(words)};
    if (!l.match.step) return {false, n, l.match.error};
    if (out) out->push_back(std::move(l));
  }
  return {};
}

// Builds its own table in the way the constructor does, so a script can be checked without a
// runner or an engine frame.
ScriptResult ScriptRunner::Check(const std::string& text, ScriptHooks* hooks) {
  ScriptSteps steps;
  AddEngineSteps(steps, hooks);
  if (hooks) hooks->AddSteps(steps);
  return Read(text, steps, nullptr);
}

ScriptResult ScriptRunner::RunFile(const std::string& path) {
  std::string text, why;
  if (!ReadFileBounded(path, kMaxScriptBytes, text, why)) return {false, 0, "cannot read script " + path + " (" + why + ")"};
  return RunText(text);
}

ScriptResult ScriptRunner::RunText(const std::string& text) {
  std::vector<Line> lines;
  // The whole script is read before the first step, so a mistake in the last line is reported
  // before anything in the game has changed.
  if (ScriptResult r = Read(text, steps_, &lines); !r.ok) return r;
  // Reset for every run, so that a script that ended early does not cut short the next one on the
  // same runner.
  ended_ = false;
  for (const Line& l : lines) {
    if (onStep) onStep(l.number, l.text);
    StepResult failure;
    try {
      failure = steps_.Execute(l.match, *this);
    } catch (const std::exception& e) {
      failure = std::string("the step failed: ") + e.what();
    }
    if (failure) return {false, l.number, *failure};
    // An early end is a success: the remaining lines are skipped, and the result carries the
    // number of the line that ended the script.
    if (ended_) return {true, l.number, ""};
  }
  return {};
}

void ScriptRunner::RunFrames(int64_t frames) { runner_.RunFrames(frames); }
void ScriptRunner::RunSeconds(double seconds) { runner_.RunSeconds(seconds); }
double ScriptRunner::frameSeconds() const { return runner_.frameSeconds(); }

bool ScriptRunner::RunInFrame(std::function<void()> fn) {
  // The call may stay queued when no frame runs (the game quit): it must then never run, since
  // it refers to the step that queued it.
  auto live = std::make_shared<bool>(true);
  // Shared with the closure and not a local bool, because the queued closure can outlive this
  // call.
  auto ran = std::make_shared<bool>(false);
  runner_.backend().QueueInput([fn = std::move(fn), live, ran](InputState&) {
    if (!*live) return;
    *ran = true;
    fn();
  });
  // The poll of this frame runs the closure after any changes that were queued before it.
  runner_.RunFrames(1);
  *live = false;
  return *ran;
}

Object* ScriptRunner::Find(const std::string& nameOrPath, bool evenInactive) const {
  // The ordinary look-up goes first, so its result wins over an inactive object of the same name.
  // The qualified name is needed because this method hides the free function.
  if (Object* o = engine::Find(nameOrPath)) return o;
  if (!evenInactive) return nullptr;
  for (auto& o : ActiveScene().objects())
    if (o->IsAlive() && (o->name() == nameOrPath || o->Path() == nameOrPath)) return o.get();
  return nullptr;
}

}  // namespace engine
