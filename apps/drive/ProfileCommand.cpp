#include "apps/drive/ProfileCommand.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/SqlitePreferences.h"
#include "game/shell/ProfileStore.h"

namespace {

constexpr const char* kUsage =
    "usage: drive profile dump | get KEY | set KEY int|float|text|color VALUE";

std::optional<int32_t> ParseInt(const std::string& s) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<float> ParseFloat(const std::string& s) {
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<engine::Color> ParseColor(const std::string& s) {
  float parts[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t comma = s.find(',', start);
    bool lastPart = i == 3;
    if (lastPart != (comma == std::string::npos)) return std::nullopt;
    auto f = ParseFloat(s.substr(start, lastPart ? std::string::npos : comma - start));
    if (!f) return std::nullopt;
    parts[i] = *f;
    start = comma + 1;
  }
  return engine::Color{parts[0], parts[1], parts[2], parts[3]};
}

// Keys are printable ASCII; anything else is a typo or a shell accident.
bool ValidKey(const std::string& key) {
  if (key.empty()) return false;
  for (unsigned char c : key)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

const char* KindName(engine::Preferences::Kind k) {
  switch (k) {
    case engine::Preferences::Kind::Int: return "int";
    case engine::Preferences::Kind::Float: return "float";
    case engine::Preferences::Kind::Text: return "text";
    default: return "none";
  }
}

std::string FormatFloat(float v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// One line per key, so tabs, line breaks and backslashes in a text are escaped.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ValueText(const engine::Preferences& p, const std::string& key) {
  switch (p.KindOf(key)) {
    case engine::Preferences::Kind::Int: return std::to_string(p.GetInt(key));
    case engine::Preferences::Kind::Float: return FormatFloat(p.GetFloat(key));
    default: return Escape(p.GetText(key));
  }
}

// False, with the reason on err, when the profile could not be opened at all: its values are
// unknown then, which is not the same as an empty profile or a missing key.
bool Opened(const engine::SqlitePreferences& prefs, std::ostream& err) {
  if (prefs.opened()) return true;
  err << "cannot open the profile " << prefs.path() << ": " << prefs.openError() << "\n";
  return false;
}

}  // namespace

int RunProfileCommand(const std::vector<std::string>& args, const std::string& profilePath, std::ostream& out,
                      std::ostream& err) {
  size_t first = !args.empty() && args[0] == "profile" ? 1 : 0;
  std::vector<std::string> a(args.begin() + static_cast<std::ptrdiff_t>(first), args.end());
  if (a.empty()) {
    err << kUsage << "\n";
    return 2;
  }
  const std::string& verb = a[0];
  using Kind = engine::Preferences::Kind;

  if (verb == "dump" && a.size() == 1) {
    engine::SqlitePreferences prefs(profilePath);
    if (!Opened(prefs, err)) return 1;
    for (const auto& key : prefs.Keys()) out << key << '\t' << KindName(prefs.KindOf(key)) << '\t' << ValueText(prefs, key) << '\n';
    return 0;
  }

  if (verb == "get" && a.size() == 2) {
    if (!ValidKey(a[1])) {
      err << "not a profile key: \"" << Escape(a[1]) << "\"\n";
      return 2;
    }
    engine::SqlitePreferences prefs(profilePath);
    if (!Opened(prefs, err)) return 1;
    if (!prefs.Contains(a[1])) {
      err << "no key \"" << a[1] << "\" in " << profilePath << "\n";
      return 1;
    }
    out << ValueText(prefs, a[1]) << '\n';
    return 0;
  }

  if (verb == "set" && a.size() == 4) {
    const std::string& key = a[1];
    const std::string& kind = a[2];
    const std::string& text = a[3];
    if (!ValidKey(key)) {
      err << "not a profile key: \"" << Escape(key) << "\"\n";
      return 2;
    }
    // Parse before opening, so bad input never touches the profile.
    std::optional<int32_t> i;
    std::optional<float> f;
    std::optional<std::string> s;
    Kind wanted;
    if (kind == "int") {
      if (!(i = ParseInt(text))) {
        err << "\"" << text << "\" is not a 32-bit integer\n";
        return 2;
      }
      wanted = Kind::Int;
    } else if (kind == "float") {
      if (!(f = ParseFloat(text))) {
        err << "\"" << text << "\" is not a finite number\n";
        return 2;
      }
      wanted = Kind::Float;
    } else if (kind == "text") {
      s = text;
      wanted = Kind::Text;
    } else if (kind == "color") {
      auto c = ParseColor(text);
      if (!c) {
        err << "\"" << text << "\" is not a colour; give four numbers r,g,b,a\n";
        return 2;
      }
      s = ProfileStore::EncodeColor(*c);
      wanted = Kind::Text;
    } else {
      err << "unknown kind \"" << kind << "\"; use int, float, text or color\n";
      return 2;
    }

    engine::SqlitePreferences prefs(profilePath);
    if (!Opened(prefs, err)) return 1;
    // A key keeps one kind for life; the game would read a changed one as absent.
    if (Kind had = prefs.KindOf(key); had != Kind::None && had != wanted) {
      err << "\"" << key << "\" is stored as " << KindName(had) << ", not as " << KindName(wanted) << "\n";
      return 2;
    }
    if (i) prefs.SetInt(key, *i);
    if (f) prefs.SetFloat(key, *f);
    if (s) prefs.SetText(key, *s);
    prefs.Commit();
    // Acknowledged only once the value is in the file.
    if (!prefs.Flush()) {
      err << "could not save " << profilePath << "\n";
      return 1;
    }
    return 0;
  }

  err << kUsage << "\n";
  return 2;
}
