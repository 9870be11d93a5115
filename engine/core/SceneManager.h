#pragma once
// Scenes registered by name and build index, loaded singly, synchronously or in the background.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

class Scene;

// A background scene load. Progress runs 0..0.9 while preparing; a load whose activation is
// held stays at 0.9 and reports done only after activation is allowed and the switch happened.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;
  const std::string& sceneName() const { return sceneName_; }
  // Drops the load: it will never switch and the engine forgets it at the end of the frame.
  void Abandon() { abandoned_ = true; }
  bool abandoned() const { return abandoned_; }
  Event<> completed;

  // Internal.
  std::string sceneName_;
  float progress_ = 0;
  bool done_ = false;
  bool prepared_ = false;
  bool abandoned_ = false;
  uint64_t startFrame_ = 0;
  double startTime_ = 0;  // unscaled seconds
  std::shared_ptr<void> preparedData_;
};

using SceneAssembler = std::function<void(Scene&)>;

// The registry is the current engine's: filled at boot, closed once play starts. A name or a
// build index (0 and above) given twice, or a registration after the first frame, throws
// RegistrationError (engine/core/Services.h).
class SceneManager {
 public:
  // A scene assembled by code.
  static void Register(const std::string& name, int buildIndex, SceneAssembler assemble);
  // A scene from a file (JSON); it may name assembly functions for what is generated.
  static void RegisterFile(const std::string& name, int buildIndex, const std::string& path);
  // Every assets/scenes/*.json: its "name" and "buildIndex" come from the file. Files are taken
  // in name order; one that cannot be read, or that clashes with a scene already registered, is
  // left out with one error line naming it.
  static void RegisterSceneFolder(const std::string& dir);
  // Named assembly functions that scene files call ("assemble": ["RoadNetwork"]).
  static void RegisterAssembly(const std::string& name, SceneAssembler assemble);
  static bool Exists(const std::string& name);
  static std::string NameOf(int buildIndex);  // "" when none
  static std::vector<std::string> Names();

  // Replaces the active scene. Inside a frame the switch happens at the end of the frame;
  // outside one, at once. An unknown name logs an error and changes nothing.
  static void LoadScene(const std::string& name);
  static void LoadScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  static void ReloadActive();

  static Scene& active();
  static std::string activeName();
  static int activeBuildIndex();
  // Raised after a new scene became active (its objects are awake, none has started yet).
  static Event<Scene&>& sceneLoaded();
};

}  // namespace engine
