// The map demo drawn in a real window: the navigator view in its corner with the route and the
// player's arrow, then the full map over the screen after M twice.
#include <gtest/gtest.h>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/render/Texture.h"
#include "game/Boot.h"
#include "platform/navigator/RoadNavigator.h"
#include "tests/support/TestSupport.h"
#include "tests/support/GameWindow.h"

using namespace engine;

namespace {

class MapWindow : public testsupport::GameWindowTest {
 protected:
  void Key(engine::Key k) {
    backend_->SimulateKey(k, true);
    Frames(1);
    backend_->SimulateKey(k, false);
    Frames(1);
  }
};

TEST_F(MapWindow, TheNavigatorViewShowsTheRouteAndTheFullMapFillsTheScreen) {
  SceneManager::LoadScene("Map Demo");
  Frames(2);
  auto* nav = FindObjectOfType<platform::RoadNavigator>();
  ASSERT_TRUE(nav);
  for (int i = 0; i < 600 && nav->linesShown() == 0; ++i) Frames(1);
  ASSERT_GT(nav->linesShown(), 0);
  Frames(2);
  auto frame = backend_->ReadFrame();
  ASSERT_TRUE(frame);
  if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend_->Screenshot(std::string(keep) + "/map_navigator.png");
  const Color route{1, 0.75f, 0, 1}, arrow{0.15f, 0.45f, 0.95f, 1}, ground{0.62f, 0.72f, 0.58f, 1};
  // The corner frame (top right, 440 units of a 1080-unit-high canvas): route, arrow, ground.
  EXPECT_GT(Near(*frame, 960, 20, 1260, 320, route), 200);
  EXPECT_GT(Near(*frame, 1090, 150, 1130, 190, arrow), 30);  // the arrow at the frame's centre
  EXPECT_GT(Near(*frame, 960, 20, 1260, 320, ground), 2000);
  EXPECT_EQ(Near(*frame, 100, 300, 700, 700, ground), 0);  // nothing of the map elsewhere
  Key(Key::M);
  Key(Key::M);
  Frames(2);
  frame = backend_->ReadFrame();
  if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend_->Screenshot(std::string(keep) + "/map_full.png");
  EXPECT_GT(Near(*frame, 300, 100, 980, 620, ground), 40000);  // the town across the middle
  EXPECT_GT(Near(*frame, 300, 100, 980, 620, route), 1000);
}

}  // namespace
