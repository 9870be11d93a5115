#pragma once
// The game in a real window for window tests (Xvfb with software GL in the test run): a new
// engine with every registration and an in-memory profile, drawing into a hidden window of the
// given size at no frame cap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SqlitePreferences.h"
#include "game/Boot.h"

namespace testsupport {

class GameWindowTest {
 protected:
  // False (the test then skips) when no display or window is there.
  bool OpenWindow(int width, int height) {
    engine::Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
    if (!engine::SdlBackend::DisplayAvailable()) return false;
    engine_ = std::make_unique<engine::Engine>();
    engine_->SetPreferences(std::make_unique<engine::SqlitePreferences>(":memory:"));
    game::RegisterAll();
    engine::SdlOptions opts;
    opts.width = width;
    opts.height = height;
    opts.audio = false;
    opts.hidden = true;  // unmapped: other tests' windows and the X pointer cannot disturb it
    auto b = engine::SdlBackend::Create(opts);
    if (!b) return false;
    backend_ = b.get();
    engine_->SetBackend(std::move(b));
    engine::Application::SetTargetFrameRate(-1);
    return true;
  }
  void CloseWindow() { engine_.reset(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Frame(1.0 / 60.0);
  }

  std::unique_ptr<engine::Engine> engine_;
  engine::SdlBackend* backend_ = nullptr;
};

}  // namespace testsupport
