#pragma once
// Scripted play (docs/scripts.md) as the engine offers it to the layers above: the table of
// steps a script line is matched against, what a step may do with the run, and the hooks the
// game implements (its profile, its own steps). The runner itself lives in the headless backend
// and names nothing of the game.
//
// A step is registered in one line, by its usage as the documentation shows it:
//
//   steps.Add("autopilot NAME|off", [](ScriptContext& run, const ScriptArgs& a) -> StepResult {
//     ...; return std::nullopt;  // or the text of what differed
//   });
//
// Usage words: the leading lower-case words are the step's name ("expect field"); then
// placeholders in capitals, each one word, whose name says what it takes:
//   S            seconds, 0 to 86400          N            a whole number, 0 to 5184000
//   X Y X1 ...   screen pixels (finite)       U V U1 ...   a fraction 0 to 1
//   HOURS        hours, either sign           any other    one word, checked by the step
//   a|b|c        one of these words (a lone lower-case word after a placeholder is a one-word choice)
//   WORD...      the rest of the line, its words joined by single spaces
//   [ ... ]      optional, all or none (at the end only)
// Numbers are checked when the script is read, before any step runs, so a bad value anywhere
// fails the script at once with its line. Steps that share a name are told apart by their
// words: a fixed word must match, and when one of them starts with a number the first word's
// being a number or not decides.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/PreferenceText.h"

namespace engine {

class Object;

// Nothing when the step passed, else what differed.
using StepResult = std::optional<std::string>;

// What a step can do with the run it is part of.
class ScriptContext {
 public:
  virtual ~ScriptContext() = default;
  virtual void RunFrames(int64_t frames) = 0;
  virtual void RunSeconds(double seconds) = 0;  // whole frames, at least one for any time > 0
  virtual double frameSeconds() const = 0;
  // Runs fn inside the next frame, before its components, then that frame: whatever fn starts
  // (a scene change, a click) happens exactly as when the game's own code does it. False when no
  // frame ran (the game has quit); fn is then never called.
  virtual bool RunInFrame(std::function<void()> fn) = 0;
  // An object of the active scene by name or path; inactive ones too when asked.
  virtual Object* Find(const std::string& nameOrPath, bool evenInactive = false) const = 0;
  // Ends the script here, passing.
  virtual void EndScript() = 0;
};

// The words after a step's name, checked against its usage.
class ScriptArgs {
 public:
  ScriptArgs() = default;
  ScriptArgs(std::vector<std::string> words, std::vector<double> numbers)
      : words_(std::move(words)), numbers_(std::move(numbers)) {}
  size_t size() const { return words_.size(); }
  bool has(size_t i) const { return i < words_.size(); }
  const std::string& word(size_t i) const { return words_.at(i); }
  double number(size_t i) const { return numbers_.at(i); }  // numeric placeholders only
  int64_t count(size_t i) const { return static_cast<int64_t>(numbers_.at(i)); }
  bool flag(size_t i) const { return words_.at(i) == "true"; }
  std::string rest(size_t from) const;  // words from `from` on, joined by single spaces
  const std::vector<std::string>& words() const { return words_; }

 private:
  std::vector<std::string> words_;
  std::vector<double> numbers_;
};

struct ScriptStep;

class ScriptSteps {
 public:
  using Run = std::function<StepResult(ScriptContext&, const ScriptArgs&)>;
  // Further checks at read time (a date's form, a colour): what is wrong, or nothing.
  using Check = std::function<StepResult(const ScriptArgs&)>;

  ScriptSteps();
  ~ScriptSteps();
  ScriptSteps(ScriptSteps&&) noexcept;
  ScriptSteps& operator=(ScriptSteps&&) noexcept;

  // Throws std::invalid_argument for a usage that is malformed or already registered.
  ScriptSteps& Add(const std::string& usage, Run run, Check check = nullptr);

  struct Match {
    const ScriptStep* step = nullptr;
    ScriptArgs args;
    std::string error;  // when step is null
  };
  // A line's words (name first) against the table: the step and its checked arguments.
  Match Parse(const std::vector<std::string>& words) const;
  StepResult Execute(const Match& m, ScriptContext& context) const;
  std::vector<std::string> Usages() const;

 private:
  std::vector<std::unique_ptr<ScriptStep>> steps_;
};

// A run's length as script steps and the command line (`--seconds`, `--frames`) both read it:
// seconds a number from 0 to 86400, frames a whole number from 0 to 5184000, the word being
// the number and nothing else (no spaces, no "0x"). nullopt when it is not.
std::optional<double> ParseRunSeconds(const std::string& word);
std::optional<int64_t> ParseRunFrames(const std::string& word);

// What scripted play needs from the game.
class ScriptHooks {
 public:
  virtual ~ScriptHooks() = default;
  // Writes a profile value as the game would (its colour encoding); what refused it, else nothing.
  virtual StepResult SetProfile(const std::string& key, const PreferenceValue& value) = 0;
  // A profile value as `drive profile get` prints it; nullopt when the key is absent.
  virtual std::optional<std::string> ProfileText(const std::string& key) = 0;
  // The game's own steps, added to the engine's.
  virtual void AddSteps(ScriptSteps&) {}
};

}  // namespace engine
