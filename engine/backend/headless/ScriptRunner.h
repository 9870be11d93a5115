#pragma once
// Scripted play: a small text scenario, one step a line (see docs/scripts.md), run on the
// headless backend. The whole script is read and checked first; the run then stops at the
// first failed step with its line number.
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/ScriptHooks.h"

namespace engine {

struct ScriptResult {
  bool ok = true;
  int line = 0;         // the failing line, 1-based
  std::string message;  // what differed
};

class ScriptRunner : private ScriptContext {
 public:
  // hooks (may be null: no profile steps, no game steps) must outlive the runner.
  ScriptRunner(HeadlessRunner& runner, ScriptHooks* hooks);
  // Called before each step with its line number and text (the drive command prints them).
  std::function<void(int line, const std::string& text)> onStep;
  ScriptResult RunFile(const std::string& path);
  ScriptResult RunText(const std::string& text);

  // Reads and checks every line without running anything: the engine's steps, and the hooks'
  // own when given.
  static ScriptResult Check(const std::string& text, ScriptHooks* hooks = nullptr);

  // The steps this runner knows; tests may add their own.
  ScriptSteps& steps() { return steps_; }

  // Splits a line into words; double quotes group words ("UpgradeStages speed").
  static std::vector<std::string> Split(const std::string& line, std::string* error);
  // The engine's own steps. Those that read or write the profile go through hooks (when null,
  // they fail saying the profile is not available).
  static void AddEngineSteps(ScriptSteps& steps, ScriptHooks* hooks);

 private:
  struct Line {
    int number = 0;
    std::string text;
    ScriptSteps::Match match;
  };
  // Every step line of a script, or the first line that is wrong.
  static ScriptResult Read(const std::string& text, const ScriptSteps& steps, std::vector<Line>* out);

  void RunFrames(int64_t frames) override;
  void RunSeconds(double seconds) override;
  double frameSeconds() const override;
  bool RunInFrame(std::function<void()> fn) override;
  Object* Find(const std::string& nameOrPath, bool evenInactive) const override;
  void EndScript() override { ended_ = true; }

  HeadlessRunner& runner_;
  ScriptSteps steps_;
  bool ended_ = false;
};

}  // namespace engine
