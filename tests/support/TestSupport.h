#pragma once
// The engine fixture every suite builds on: a fresh engine on the headless backend with the
// engine's own component types and asset loaders, and an empty active scene "Test". A fresh
// engine means fresh services and catalogues: nothing carries over from the test before.
// Suites that need the game (its components, scenes and templates from assets/) use GameTest.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace testsupport {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // What the suite registers before play starts, on the fresh engine: the engine layers' types
  // and loaders. A suite adds its own by overriding this and calling the base first.
  virtual void Register();

  engine::Engine& engine() { return *engine_; }
  engine::HeadlessRunner& runner() { return *runner_; }
  engine::HeadlessBackend& backend() { return runner_->backend(); }
  engine::Scene& scene() { return engine_->activeScene(); }
  void RunFrames(int n) { runner_->RunFrames(n); }
  void RunSeconds(double s) { runner_->RunSeconds(s); }

 private:
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::HeadlessRunner> runner_;
};

// The engine and the whole game as the executable registers it, without the demo scenes.
class GameTest : public EngineTest {
 protected:
  void Register() override;
};

// The engine layers' component types and asset loaders, on the current engine.
void RegisterEngineLayers();
// A build index that no scene of the current engine has (900 and above), for test scenes.
int UnusedBuildIndex();
// Path of a file under tests/fixtures.
std::string Fixture(const std::string& relative);
// A fresh temporary directory, removed at process exit.
std::string TempDir();

}  // namespace testsupport
