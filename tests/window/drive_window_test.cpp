// The driving range in a real window (Xvfb with software GL in the test run) at 1920 x 1080 and
// 1280 x 720: a desktop shows no on-screen driving buttons, only the keys' help line, until a
// finger touches the screen; from then on the buttons are drawn and the help line goes.
// DRIVE_TEST_SCREENSHOTS=<folder> keeps each picture to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/ui/DrawList.h"
#include "game/Boot.h"
#include "tests/support/GameWindow.h"

using namespace engine;

namespace {

struct Size {
  int w, h;
};

class DriveWindow : public ::testing::TestWithParam<Size>, protected testsupport::GameWindow {
 protected:
  void SetUp() override {
    if (!OpenWindow(GetParam().w, GetParam().h)) GTEST_SKIP() << "no window could be opened";
  }
  void TearDown() override { CloseWindow(); }

  void Shot(const std::string& name) {
    if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS"))
      backend_->Screenshot(std::string(keep) + "/range_" + name + "_" + std::to_string(GetParam().w) + ".png");
  }
  static bool Drawn(const std::string& path) {
    for (const DrawCommand& c : FrameDrawList().commands)
      if (c.source.text().rfind(path, 0) == 0) return true;
    return false;
  }
};

TEST_P(DriveWindow, TheTouchButtonsWaitForAFinger) {
  SceneManager::LoadScene("DrivingRange");
  Frames(6);
  Shot("desktop");
  EXPECT_FALSE(Drawn("DriveCanvas/Controls/")) << "no touch yet";
  EXPECT_TRUE(Drawn("DriveCanvas/Help"));
  EXPECT_TRUE(Drawn("DriveCanvas/Dashboard"));
  EXPECT_GE(backend_->uiDrawCalls(), 1u);

  backend_->SimulateFinger(7, {0.5f, 0.3f}, TouchPhase::Began);
  Frames(1);
  backend_->SimulateFinger(7, {0.5f, 0.3f}, TouchPhase::Ended);
  Frames(2);
  Shot("touched");
  EXPECT_TRUE(Input::touchSeen());
  EXPECT_TRUE(Drawn("DriveCanvas/Controls/Gas"));
  EXPECT_TRUE(Drawn("DriveCanvas/Controls/ButtonSteering/Left"));
  EXPECT_FALSE(Drawn("DriveCanvas/Help")) << "the keys' help is for a keyboard";
}

INSTANTIATE_TEST_SUITE_P(Sizes, DriveWindow, ::testing::Values(Size{1920, 1080}, Size{1280, 720}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
