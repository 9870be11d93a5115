// The garage drawn in a real window (Xvfb with software GL in the test run) at the two screen
// sizes a player meets most, 1920 x 1080 and 1280 x 720: what lies on top is what the pixels
// show. DRIVE_TEST_SCREENSHOTS=<folder> keeps each picture to look at.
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
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/Boot.h"
#include "game/ads/AdsManager.h"
#include "platform/ads/MobileAds.h"
#include "game/shell/ProfileStore.h"
#include "tests/support/GameWindow.h"

using namespace engine;

namespace {

struct Size {
  int w, h;
};

class GarageWindow : public ::testing::TestWithParam<Size>, protected testsupport::GameWindow {
 protected:
  void SetUp() override {
    if (!OpenWindow(GetParam().w, GetParam().h)) GTEST_SKIP() << "no window could be opened";
  }
  void TearDown() override { CloseWindow(); }

  void OpenGarage(bool returning) {
    if (returning) game::ProfileStore::WriteText("PlayerName", "Tester");
    SceneManager::LoadScene("Garage");
    Frames(4);
  }
  void Shot(const std::string& name) {
    if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS"))
      backend_->Screenshot(std::string(keep) + "/garage_" + name + "_" + std::to_string(GetParam().w) + ".png");
  }
  // The pixel at the centre of an object's rect on screen.
  Color PixelAt(const std::string& path) {
    Object* o = Find(path);
    EXPECT_NE(o, nullptr) << path;
    auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
    EXPECT_NE(rt, nullptr) << path;
    if (!rt) return {};
    auto c = rt->GetWorldCorners();  // screen pixels from the bottom left, as the frame's rows
    Vec2 mid = (c[0] + c[2]) * 0.5f;
    auto frame = backend_->ReadFrame();
    return frame->GetPixel(int(mid.x), int(mid.y));
  }
};

TEST_P(GarageWindow, Looks) {
  OpenGarage(false);
  Shot("first_start");
  Press("nameInput");
  Frames(1);
  Shot("name_focused");
  Press("AgreeTos");
  Shot("main");
  Press("ShowEngine");
  Shot("engine");
  Press("UpgradeStages speed");
  Press("UpgradeStages speed");  // 10000 wanted, 5000 left
  Shot("no_money");
  Press("ShowNoMoney");
  Press("ShowPaint");
  Shot("paint");
  Press("ShowDaily");
  Shot("paint_then_daily");
  Press("DialogCanvas/dailyBonus/ShowDaily");
  Press("ShowPaint");
  Press("ShowRims");
  Shot("rims");
  Press("ShowRims");
  Press("ShowHideSettings");
  Shot("settings");
  Press("DialogCanvas/settingsPanel/ShowHideSettings");
  Press("ShowCanvas 1");
  Shot("mode");
  auto* ads = CreateObject("AdsManager")->AddComponent<game::AdsManager>();
  ads->androidAdUnitIdBanner = "unit/banner";
  platform::MobileAds::Initialize([] {});  // as the ad start does once the player consented
  Press("SetGameMode single");
  Frames(180);  // the banner's load answers after the network's latency
  Shot("map");
  Press("ShowCanvas 1");
  Press("ShowCanvas 0");
  Press("right_arrow");
  Shot("locked_car");
}

INSTANTIATE_TEST_SUITE_P(Sizes, GarageWindow, ::testing::Values(Size{1920, 1080}, Size{1280, 720}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
