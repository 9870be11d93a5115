#pragma once
// Scripted play: a small text scenario, one step a line (see docs/scripts.md), run on the
// headless backend. The run stops at the first failed step with its line number.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"

namespace engine {

class Object;

struct ScriptHooks {
  // Clicks a UI object as a pointer would; false with a reason when it cannot be pressed.
  std::function<bool(Object&, std::string* whyNot)> press;
  // The text a label on the object shows, if it has one.
  std::function<std::optional<std::string>(Object&)> readText;
  // Profile access by the kinds of the profile store: "int", "float", "text", "color".
  std::function<bool(const std::string& key, const std::string& kind, const std::string& value, std::string* error)> setProfile;
  std::function<std::optional<std::string>(const std::string& key)> getProfile;  // as text; nullopt when absent
  // Steps the game adds of its own (the ads steps): false when the words are none of them;
  // otherwise it runs the step (playing frames through runFrames) and sets *error on failure.
  std::function<bool(const std::vector<std::string>& words, const std::function<void(int)>& runFrames, std::string* error)>
      gameStep;
};

struct ScriptResult {
  bool ok = true;
  int line = 0;         // the failing line, 1-based
  std::string message;  // what differed
};

class ScriptRunner {
 public:
  ScriptRunner(HeadlessRunner& runner, ScriptHooks hooks) : runner_(runner), hooks_(std::move(hooks)) {}
  // Called before each step with its line number and text (the drive command prints them).
  std::function<void(int line, const std::string& text)> onStep;
  ScriptResult RunFile(const std::string& path);
  ScriptResult RunText(const std::string& text);

  // Splits a line into words; double quotes group words ("UpgradeStages speed").
  static std::vector<std::string> Split(const std::string& line, std::string* error);

 private:
  std::optional<std::string> Step(const std::vector<std::string>& w);  // error text, or nullopt on success
  Object* FindObject(const std::string& nameOrPath) const;

  HeadlessRunner& runner_;
  ScriptHooks hooks_;
};

}  // namespace engine
