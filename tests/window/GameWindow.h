#pragma once
// A window test of the whole game: a fresh engine with an in-memory profile, every game
// component and scene registered, and a hidden 1280 x 720 window without sound. Skips where
// there is no display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <memory>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/render/Texture.h"
#include "game/Boot.h"

namespace testsupport {

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
    if (!engine::SdlBackend::DisplayAvailable()) GTEST_SKIP() << "no display";
    engine_ = std::make_unique<engine::Engine>();
    engine_->SetPreferences(std::make_unique<engine::SqlitePreferences>(":memory:"));
    game::RegisterAll();
    engine::SdlOptions opts;
    opts.width = 1280;
    opts.height = 720;
    opts.audio = false;
    opts.hidden = true;
    auto b = engine::SdlBackend::Create(opts);
    if (!b) GTEST_SKIP() << "no window could be opened";
    backend_ = b.get();
    engine_->SetBackend(std::move(b));
    engine::Application::SetTargetFrameRate(-1);
  }
  void TearDown() override { engine_.reset(); }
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
  // DRIVE_TEST_SCREENSHOTS=<folder> keeps a copy of the window's picture to look at.
  void Keep(const std::string& name) {
    if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend_->Screenshot(std::string(keep) + "/" + name);
  }

  std::unique_ptr<engine::Engine> engine_;
  engine::SdlBackend* backend_ = nullptr;
};

}  // namespace testsupport
