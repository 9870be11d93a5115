#pragma once
// The engine fixture every suite builds on: a fresh engine on the headless backend, every
// registered component type, the designer data folder, and an empty active scene "Test".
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

// Path of a file under tests/fixtures.
std::string Fixture(const std::string& relative);
// A fresh temporary directory, removed at process exit.
std::string TempDir();

}  // namespace testsupport
