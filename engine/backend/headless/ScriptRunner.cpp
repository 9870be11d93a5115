#include "engine/backend/headless/ScriptRunner.h"

#include <fstream>
#include <sstream>

#include "engine/core/Input.h"
#include "engine/core/Object.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {
namespace {

std::optional<double> ParseNumber(const std::string& s) {
  try {
    size_t used = 0;
    double v = std::stod(s, &used);
    if (used != s.size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

std::string Join(const std::vector<std::string>& w, size_t from) {
  std::string out;
  for (size_t i = from; i < w.size(); ++i) out += (i > from ? " " : "") + w[i];
  return out;
}

}  // namespace

std::vector<std::string> ScriptRunner::Split(const std::string& line, std::string* error) {
  std::vector<std::string> words;
  std::string cur;
  bool inQuotes = false, any = false;
  for (char c : line) {
    if (c == '"') {
      inQuotes = !inQuotes;
      any = true;
    } else if (!inQuotes && (c == ' ' || c == '\t')) {
      if (any) words.push_back(cur);
      cur.clear();
      any = false;
    } else if (!inQuotes && c == '#' && !any) {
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

ScriptResult ScriptRunner::RunFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {false, 0, "cannot read script " + path};
  std::stringstream ss;
  ss << in.rdbuf();
  return RunText(ss.str());
}

ScriptResult ScriptRunner::RunText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::string err;
    auto words = Split(line, &err);
    if (!err.empty()) return {false, n, err};
    if (words.empty()) continue;
    if (onStep) onStep(n, line);
    if (words[0] == "quit") return {true, n, ""};
    if (auto failure = Step(words)) return {false, n, *failure};
  }
  return {};
}

Object* ScriptRunner::FindObject(const std::string& nameOrPath) const { return Find(nameOrPath); }

std::optional<std::string> ScriptRunner::Step(const std::vector<std::string>& w) {
  const std::string& cmd = w[0];
  auto need = [&](size_t n) -> std::optional<std::string> {
    if (w.size() < n + 1) return cmd + " needs " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
    return std::nullopt;
  };
  auto number = [&](size_t i) -> std::optional<double> { return i < w.size() ? ParseNumber(w[i]) : std::nullopt; };
  auto& backend = runner_.backend();

  // The game's own steps come first: they may extend a built-in one (expect ad ...).
  if (hooks_.gameStep) {
    std::string error;
    if (hooks_.gameStep(w, [this](int frames) { runner_.RunFrames(frames); }, &error)) {
      if (!error.empty()) return error;
      return std::nullopt;
    }
  }

  if (cmd == "wait") {
    if (auto e = need(1)) return e;
    auto s = number(1);
    if (!s || *s < 0) return "wait needs seconds, got '" + w[1] + "'";
    runner_.RunSeconds(*s);
    return std::nullopt;
  }
  if (cmd == "frames") {
    if (auto e = need(1)) return e;
    auto f = number(1);
    if (!f || *f < 0) return "frames needs a count, got '" + w[1] + "'";
    runner_.RunFrames(int(*f));
    return std::nullopt;
  }
  if (cmd == "press") {
    if (auto e = need(1)) return e;
    std::string name = Join(w, 1);
    Object* o = FindObject(name);
    if (!o) return "no active object '" + name + "' to press";
    if (!hooks_.press) return std::string("pressing is not available");
    // The click runs inside the next frame, as a real one would: a scene change it asks for
    // then waits for the frame's end instead of freeing the button under its own feet.
    Ref<Object> target(o);
    bool pressed = false;
    std::string why = "the frame did not run";
    backend.QueueInput([&](InputState&) {
      if (Object* t = target.Get())
        pressed = hooks_.press(*t, &why);
      else
        why = "it was destroyed";
    });
    runner_.RunFrames(1);
    if (!pressed) return "cannot press '" + name + "': " + why;
    return std::nullopt;
  }
  if (cmd == "key" || cmd == "hold") {
    if (auto e = need(1)) return e;
    Key k = KeyFromName(w[1]);
    if (k == Key::None) return "unknown key '" + w[1] + "'";
    if (cmd == "key") {
      backend.PressKey(k);
      runner_.RunFrames(2);
      return std::nullopt;
    }
    auto s = number(2);
    if (!s) return std::string("hold needs a key and seconds");
    backend.HoldKey(k, true);
    runner_.RunSeconds(*s);
    backend.HoldKey(k, false);
    runner_.RunFrames(1);
    return std::nullopt;
  }
  if (cmd == "touch") {
    auto x = number(1), y = number(2);
    if (!x || !y) return std::string("touch needs x and y in screen pixels");
    backend.PointerDown({float(*x), float(*y)}, 0);
    runner_.RunFrames(1);
    backend.PointerUp({float(*x), float(*y)}, 0);
    runner_.RunFrames(1);
    return std::nullopt;
  }
  if (cmd == "drag") {
    auto x1 = number(1), y1 = number(2), x2 = number(3), y2 = number(4), s = number(5);
    if (!x1 || !y1 || !x2 || !y2 || !s) return std::string("drag needs x1 y1 x2 y2 seconds");
    int frames = std::max(1, int(*s / runner_.frameSeconds() + 0.5));
    backend.PointerDown({float(*x1), float(*y1)}, 0);
    runner_.RunFrames(1);
    for (int i = 1; i <= frames; ++i) {
      float t = float(i) / float(frames);
      backend.PointerMove({float(*x1 + (*x2 - *x1) * t), float(*y1 + (*y2 - *y1) * t)}, 0);
      runner_.RunFrames(1);
    }
    backend.PointerUp({float(*x2), float(*y2)}, 0);
    runner_.RunFrames(1);
    return std::nullopt;
  }
  if (cmd == "set") {
    if (auto e = need(3)) return e;
    if (!hooks_.setProfile) return std::string("the profile is not available");
    std::string error;
    if (!hooks_.setProfile(w[1], w[2], Join(w, 3), &error)) return "set " + w[1] + ": " + error;
    return std::nullopt;
  }
  if (cmd == "expect") {
    if (auto e = need(1)) return e;
    const std::string& what = w[1];
    if (what == "profile") {
      if (w.size() < 4) return std::string("expect profile needs a key and a value");
      if (!hooks_.getProfile) return std::string("the profile is not available");
      auto got = hooks_.getProfile(w[2]);
      std::string want = Join(w, 3);
      if (!got) return "profile " + w[2] + ": expected '" + want + "', but the key is absent";
      if (*got != want) {
        auto a = ParseNumber(*got), b = ParseNumber(want);
        if (!(a && b && std::abs(*a - *b) <= 1e-4 * std::max(1.0, std::abs(*b))))
          return "profile " + w[2] + ": expected '" + want + "', got '" + *got + "'";
      }
      return std::nullopt;
    }
    if (what == "text") {
      if (w.size() < 3) return std::string("expect text needs an object and a text");
      Object* o = FindObject(w[2]);
      if (!o) return "no active object '" + w[2] + "'";
      auto got = hooks_.readText ? hooks_.readText(*o) : std::nullopt;
      if (!got) return "object '" + w[2] + "' has no text";
      std::string want = Join(w, 3);
      if (*got != want) return "text of '" + w[2] + "': expected '" + want + "', got '" + *got + "'";
      return std::nullopt;
    }
    if (what == "active") {
      if (w.size() < 4 || (w[3] != "true" && w[3] != "false")) return std::string("expect active needs an object and true or false");
      // Inactive objects are invisible to look-ups, so search every object by name or path.
      Object* found = nullptr;
      for (auto& o : ActiveScene().objects())
        if (!o->destroyed() && (o->name() == w[2] || o->Path() == w[2])) {
          found = o.get();
          break;
        }
      if (!found) return "no object '" + w[2] + "'";
      bool want = w[3] == "true";
      if (found->activeInHierarchy() != want)
        return "'" + w[2] + "' is " + (found->activeInHierarchy() ? "active" : "inactive") + ", expected " + (want ? "active" : "inactive");
      return std::nullopt;
    }
    if (what == "scene") {
      if (auto e = need(2)) return e;
      std::string want = Join(w, 2);
      if (SceneManager::activeName() != want) return "active scene is '" + SceneManager::activeName() + "', expected '" + want + "'";
      return std::nullopt;
    }
    if (what == "log") {
      if (auto e = need(2)) return e;
      std::string want = Join(w, 2);
      if (!Log::Contains(want)) return "no log line contains '" + want + "'";
      return std::nullopt;
    }
    return "unknown expectation '" + what + "'";
  }
  return "unknown step '" + cmd + "'";
}

}  // namespace engine
