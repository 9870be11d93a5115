#pragma once
// The game in a real window for window tests (Xvfb with software GL in the test run): a new
// engine with every registration and an in-memory profile, drawing into a hidden window of the
// given size at no frame cap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "game/Boot.h"

namespace testsupport {

// Mixed into a test fixture whose SetUp picks the size (parameterised window tests).
class GameWindow {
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
  // How many pixels of a screen box (from the top left) are within `tolerance` of a colour.
  static int Near(const engine::Texture& frame, int x0, int y0, int x1, int y1, engine::Color c, float tolerance = 0.08f) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const engine::Color p = frame.GetPixel(x, frame.height() - 1 - y);
        if (std::abs(p.r - c.r) < tolerance && std::abs(p.g - c.g) < tolerance && std::abs(p.b - c.b) < tolerance) ++n;
      }
    return n;
  }
  // Presses the UI object at path as a click would, then lets two frames run.
  void Press(const std::string& path) {
    engine::Object* o = engine::Find(path);
    ASSERT_NE(o, nullptr) << path;
    std::string why;
    ASSERT_TRUE(engine::PressUiObject(*o, &why)) << why;
    Frames(2);
  }
  // DRIVE_TEST_SCREENSHOTS=<folder> keeps a copy of the window's picture to look at.
  void Keep(const std::string& name) {
    if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend_->Screenshot(std::string(keep) + "/" + name);
  }

  std::unique_ptr<engine::Engine> engine_;
  engine::SdlBackend* backend_ = nullptr;
};

// The common case: one 1280 x 720 window a test.
class GameWindowTest : public ::testing::Test, protected GameWindow {
 protected:
  void SetUp() override {
    if (!OpenWindow(1280, 720)) GTEST_SKIP() << "no window could be opened";
  }
  void TearDown() override { CloseWindow(); }
};

}  // namespace testsupport
