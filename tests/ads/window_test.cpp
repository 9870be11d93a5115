// The ads in the window: an interstitial covers the game with its picture and close button.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Texture.h"
#include "game/Boot.h"
#include "game/ads/AdsManager.h"
#include "platform/ads/AdNetwork.h"
#include "tests/ads/AdsFixture.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

TEST(AdsWindow, AnInterstitialCoversTheEntrySceneWithItsCloseButton) {
  Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
  if (!SdlBackend::DisplayAvailable()) GTEST_SKIP() << "no display";
  auto e = std::make_unique<Engine>();
  game::RegisterAll();
  SdlOptions opts;
  opts.width = 1280;
  opts.height = 720;
  opts.audio = false;
  opts.hidden = true;
  auto b = SdlBackend::Create(opts);
  if (!b) GTEST_SKIP() << "no window could be opened";
  SdlBackend* backend = b.get();
  e->SetBackend(std::move(b));
  Application::SetTargetFrameRate(-1);
  platform::AdNetwork::Instance().Configure(adstest::Reliable(0));
  SceneManager::LoadScene("Entry");
  for (int i = 0; i < 180; ++i) e->Frame(1.0 / 60.0);  // the ad start at 2 s, the pool at 2.5 s
  ASSERT_NE(game::AdsManager::instance(), nullptr);
  game::AdsManager::instance()->showInterstitial();
  for (int i = 0; i < 3; ++i) e->Frame(1.0 / 60.0);
  ASSERT_EQ(platform::AdNetwork::Instance().showingKind(), platform::AdKind::Interstitial);

  const std::string path = testsupport::TempDir() + "/interstitial.png";
  if (const char* keep = std::getenv("DRIVE_TEST_SCREENSHOTS")) backend->Screenshot(std::string(keep) + "/interstitial.png");
  ASSERT_TRUE(backend->Screenshot(path));
  auto frame = Texture::FromFile(path);
  ASSERT_NE(frame, nullptr);
  // Measured from the top left, in the 1920 x 1080 layout scaled to the window.
  auto at = [&](float x, float y) {
    float s = float(frame->height()) / 1080.0f;
    float ox = (float(frame->width()) - 1920 * s) / 2;
    return frame->GetPixel(int(ox + x * s), frame->height() - 1 - int(y * s));
  };
  Color cover = at(60, 540);  // left edge: the dark cover, not the entry's play screen
  EXPECT_LT(cover.r + cover.g + cover.b, 0.3f);
  Color close = at(1730, 40);  // the close button, top right, beside its X
  EXPECT_NEAR(close.r, 0.2f, 0.05f);
  EXPECT_NEAR(close.b, 0.26f, 0.05f);
  Color picture = at(960, 410);  // the picture, in the creative's colours
  EXPECT_GT(picture.r + picture.g + picture.b, 0.5f);
}

}  // namespace
