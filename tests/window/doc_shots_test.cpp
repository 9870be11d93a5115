// The pictures of docs/playing.md, taken in a real window (Xvfb with software GL in the test
// run): the garage, its settings, the city and an event, each checked to show more than a
// blank screen. DRIVE_DOC_SHOTS=1 writes them into docs/images/ (see docs/playing.md).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "game/Boot.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/Settings.h"
#include "tests/support/GameWindow.h"

using namespace engine;

namespace {

class DocShots : public ::testing::Test, protected testsupport::GameWindow {
 protected:
  void SetUp() override {
    if (!OpenWindow(960, 540)) GTEST_SKIP() << "no window could be opened";  // small pictures for the docs
    game::ProfileStore::WriteText("PlayerName", "Ada");
    game::ProfileStore::WriteInt("tutorial_ended", 1);
  }
  void TearDown() override { CloseWindow(); }

  // The frame shows a picture, not one flat colour; written to docs/images/NAME.png on request.
  void Shot(const std::string& name) {
    auto frame = backend_->ReadFrame();
    ASSERT_TRUE(frame);
    std::set<uint32_t> colours;
    for (int y = 0; y < frame->height(); y += 9)
      for (int x = 0; x < frame->width(); x += 9) {
        Color c = frame->GetPixel(x, y);
        colours.insert(uint32_t(c.r * 15) << 8 | uint32_t(c.g * 15) << 4 | uint32_t(c.b * 15));
      }
    EXPECT_GT(colours.size(), 20u) << name << " looks blank";
    const char* want = std::getenv("DRIVE_DOC_SHOTS");
    if (!want || std::string(want) != "1") return;
    const std::string dir = std::string(DRIVE_SOURCE_DIR) + "/docs/images";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(backend_->Screenshot(dir + "/" + name + ".png")) << name;
  }

};

TEST_F(DocShots, GarageSettingsCityAndEvent) {
  SceneManager::LoadScene("Garage");
  Frames(30);
  Shot("garage");
  Press("ShowHideSettings");
  Press("SetGraphics high");
  Frames(2);
  Shot("settings");
  Press("DialogCanvas/settingsPanel/ShowHideSettings");

  SceneManager::LoadScene("Drive City");
  Frames(150);  // the spawn, the chase camera settling behind the car
  Shot("city");

  SceneManager::LoadScene("Lap Race");
  Frames(120);  // the intro camera, then the grid
  Shot("event");
}

}  // namespace
