#include "apps/drive/ProfileCommand.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/PreferenceText.h"
#include "engine/core/SqlitePreferences.h"
#include "game/shell/ProfileStore.h"

using game::ProfileStore;

namespace {

constexpr const char* kUsage =
    "usage: drive profile dump | get KEY | set KEY int|float|text|color VALUE";

// Keys are printable ASCII; anything else is a typo or a shell accident.
bool ValidKey(const std::string& key) { return engine::ValidPreferenceKey(key); }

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

// dump and get read the file as it is: they never create, move or write anything.
constexpr auto kRead = engine::ProfileAccess::Read;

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
  if (std::string why = engine::SpecialProfileName(profilePath); !why.empty()) {
    err << "not a profile file: " << why << "\n";
    return 2;
  }

  if (verb == "dump" && a.size() == 1) {
    engine::SqlitePreferences prefs(profilePath, kRead);
    if (!Opened(prefs, err)) return 1;
    for (const auto& key : prefs.Keys()) out << key << '\t' << KindName(prefs.KindOf(key)) << '\t' << ValueText(prefs, key) << '\n';
    return 0;
  }

  if (verb == "get" && a.size() == 2) {
    if (!ValidKey(a[1])) {
      err << "not a profile key: \"" << Escape(a[1]) << "\"\n";
      return 2;
    }
    engine::SqlitePreferences prefs(profilePath, kRead);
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
    std::string why;
    std::optional<engine::PreferenceValue> value = engine::ParsePreferenceValue(kind, text, &why);
    if (!value) {
      err << why << "\n";
      return 2;
    }

    engine::SqlitePreferences prefs(profilePath);
    if (!Opened(prefs, err)) return 1;
    if (auto refused = engine::KindChangeError(key, prefs.KindOf(key), *value)) {
      err << *refused << "\n";
      return 2;
    }
    switch (value->kind) {
      case engine::PreferenceValue::Kind::Int: prefs.SetInt(key, value->integer); break;
      case engine::PreferenceValue::Kind::Float: prefs.SetFloat(key, value->number); break;
      case engine::PreferenceValue::Kind::Text: prefs.SetText(key, value->text); break;
      case engine::PreferenceValue::Kind::Color: prefs.SetText(key, ProfileStore::EncodeColor(value->color)); break;
    }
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
