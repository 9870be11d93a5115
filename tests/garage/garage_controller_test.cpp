// The garage controller: the first start on a fresh profile and the migration of an old one,
// browsing the catalogue, buying, the fallbacks for ids the catalogue does not hold, the drive
// buttons with their mode, ad and scene, and the review request.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "game/garage/Paint.h"
#include "game/garage/WheelsShop.h"
#include "platform/loading/LoadingScreenService.h"
#include "platform/web/WebServices.h"
#include "tests/garage/GarageFixture.h"

namespace garagetest {
namespace {

using engine::Object;

std::string Id(int i) { return std::to_string(i); }

TEST_F(GarageTest, FirstStartSeedsTheProfileShowsCarZeroAndAsksForAName) {
  OpenGarage();
  EXPECT_EQ(Int("money"), 10000);
  EXPECT_EQ(Int("first_time_init"), 1);
  EXPECT_EQ(Int("special_update_0"), 1);
  EXPECT_EQ(Int("selected_car_id"), 0);
  EXPECT_EQ(Int("noBanner"), 1);
  EXPECT_EQ(Int("wheel_set_0"), 1);
  EXPECT_TRUE(ProfileStore::Contains("km"));
  EXPECT_EQ(ProfileStore::ReadFloat("km"), 0.0f);
  EXPECT_FALSE(ProfileStore::Contains("bought_car_0")) << "car 0 is never locked";
  for (int id = 1; id < 50; ++id) {
    // The flag reads against its name: 1 means the car is still locked and 0 means it is owned.
    // Buying turns it from 1 to 0, as the purchase test below checks.
    EXPECT_EQ(Int("bought_car_" + Id(id)), 1) << id;
    for (const char* p : {"speed_stage_car_", "acceleration_stage_car_", "handling_stage_car_", "braking_stage_car_",
                          "nitro_stage_car_"})
      EXPECT_TRUE(ProfileStore::Contains(p + Id(id))) << p << id;
  }
  // Starts at 0, unlike the lock loop, since car 0 has a paint even though it has no lock. Alpha 1
  // is what proves the seeding: a car id nobody painted comes up transparent black, with alpha 0.
  for (int id = 0; id < 50; ++id) EXPECT_EQ(ProfileStore::ReadColor("pait_car_" + Id(id)).a, 1.0f) << id;

  // Car 0, owned: the tuning buttons, no buy panel, painted with its stored colour.
  ASSERT_NE(ShownCar(), nullptr);
  EXPECT_EQ(ShownCar()->name(), "Car01_Pico(Clone)");
  EXPECT_EQ(ShownCar()->parent(), Obj("CarHolder"));
  EXPECT_FALSE(Active("buy_panel"));
  EXPECT_TRUE(Active("tuningButtons"));
  auto* paint = ShownCar()->FindChild("Body")->GetComponent<game::ObjectColor>();
  EXPECT_EQ(paint->material->color(), ProfileStore::ReadColor("pait_car_0"));
  // No name yet: the terms dialog opens with a proposed one, and the wallet shows the money.
  EXPECT_TRUE(Active("termAndGdprModal"));
  std::string proposed = Screen().nameInput->text();
  // The six letters of "Player" and six digits make 12. This is an ASSERT because substr(6) and
  // stoi below would throw on a text that is too short.
  ASSERT_EQ(proposed.size(), 12u) << proposed;
  EXPECT_EQ(proposed.substr(0, 6), "Player");
  int n = std::stoi(proposed.substr(6));
  EXPECT_GE(n, 123456);
  EXPECT_LT(n, 999999);
  EXPECT_EQ(TextOf("moneySystem"), "10000");
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
}

// An old profile is one that has first_time_init but lacks special_update_0. Opening it sets km
// back to 0 and writes that marker, while the money stays and the seeding is skipped.
TEST_F(GarageTest, AnOldProfileIsMigratedOnceAndOtherwiseLeftAlone) {
  SetInt("first_time_init", 1);
  SetInt("money", 777);
  ProfileStore::WriteFloat("km", 55.5f);
  ProfileStore::WriteText("PlayerName", "Old");
  OpenGarage();
  EXPECT_EQ(ProfileStore::ReadFloat("km"), 0.0f);
  EXPECT_EQ(Int("special_update_0"), 1);
  EXPECT_EQ(Int("money"), 777);
  EXPECT_FALSE(ProfileStore::Contains("bought_car_1")) << "the first-time seeding does not run again";
  EXPECT_FALSE(Active("termAndGdprModal"));

  // special_update_0 is 1 by now. A distance driven since then must survive the next start, so a
  // second reset would show up as 0 instead of 3.
  ProfileStore::WriteFloat("km", 3.0f);
  OpenGarage();
  EXPECT_EQ(ProfileStore::ReadFloat("km"), 3.0f) << "the migration runs once";
}

TEST_F(GarageTest, ASecondStartKeepsMoneyLocksStagesAndPaint) {
  OpenGarageAsReturningPlayer();
  SetInt("money", 1234);
  SetInt("bought_car_3", 0);
  SetInt("speed_stage_car_3", 2);
  // Read back from the store instead of written by the test, so the comparison catches a second
  // start that stores a different colour.
  const engine::Color paint = ProfileStore::ReadColor("pait_car_5");
  OpenGarage();
  EXPECT_EQ(Int("money"), 1234);
  EXPECT_EQ(Int("bought_car_3"), 0);
  EXPECT_EQ(Int("bought_car_4"), 1);
  EXPECT_EQ(Int("speed_stage_car_3"), 2);
  EXPECT_EQ(ProfileStore::ReadColor("pait_car_5"), paint);
  EXPECT_EQ(TextOf("moneySystem"), "1234");
}

TEST_F(GarageTest, BrowsingWrapsAroundAndALockedCarShowsItsPrice) {
  OpenGarageAsReturningPlayer();
  // The count comes from the catalogue, so the wrap check holds as cars are added: with 12 cars,
  // left from 0 must give 11.
  const int count = int(Garage().cars.size());
  ASSERT_GE(count, 12);
  ASSERT_TRUE(Press("left_arrow"));
  EXPECT_EQ(Garage().current_car_id, count - 1) << "previous from car 0 is the last car";
  EXPECT_EQ(Int("selected_car_id"), count - 1) << "a locked car is remembered too";
  ASSERT_TRUE(Press("right_arrow"));
  EXPECT_EQ(Garage().current_car_id, 0) << "next from the last car is car 0";
  ASSERT_TRUE(Press("right_arrow"));
  EXPECT_EQ(Garage().current_car_id, 1);
  RunFrames(1);
  EXPECT_EQ(engine::FindAllWithTag("CarInstance").size(), 1u) << "the previous car is gone";

  auto* stats = ShownCar()->GetComponent<game::CarPriceAndStats>();
  EXPECT_TRUE(Active("buy_panel"));
  EXPECT_FALSE(Active("tuningButtons"));
  EXPECT_EQ(TextOf("car_price"), std::to_string(stats->GetPrice()));
  EXPECT_EQ(TextOf("car_max_speed"), std::to_string(stats->GetSpeed()) + " km/h");
  EXPECT_EQ(TextOf("car_whp"), std::to_string(stats->GetWhp()) + " HP");

  // The next visit falls back to car 0, which is owned.
  OpenGarage();
  // Car 1 was stored as selected_car_id while still locked. The start goes by the lock flag and
  // writes 0 back, so the stored choice and the shown car agree.
  EXPECT_EQ(Garage().current_car_id, 0);
  EXPECT_EQ(Int("selected_car_id"), 0);
  EXPECT_FALSE(Active("buy_panel"));
}

TEST_F(GarageTest, BuyingTakesExactlyThePriceAndARefusalTogglesTheNotice) {
  OpenGarageAsReturningPlayer();
  ASSERT_TRUE(Press("right_arrow"));
  const int price = ShownCar()->GetComponent<game::CarPriceAndStats>()->GetPrice();

  // One unit below the price must be refused and the exact price accepted, which pins the rule to
  // money >= price. A refusal must leave both the money and the lock flag as they were.
  SetInt("money", price - 1);
  ASSERT_TRUE(Press("BuyCar"));
  EXPECT_EQ(Int("money"), price - 1);
  EXPECT_EQ(Int("bought_car_1"), 1);
  EXPECT_TRUE(Active("noMoney"));
  ASSERT_TRUE(Press("BuyCar"));
  EXPECT_FALSE(Active("noMoney")) << "a second refusal hides the notice again";

  SetInt("money", price);
  ASSERT_TRUE(Press("BuyCar"));
  EXPECT_EQ(Int("money"), 0);
  EXPECT_EQ(TextOf("moneySystem"), "0");
  EXPECT_EQ(Int("bought_car_1"), 0);
  EXPECT_FALSE(Active("buy_panel"));
  EXPECT_TRUE(Active("mainButtons"));
  EXPECT_TRUE(Active("garageButtons"));

  // It stays owned: showing it again gives the tuning buttons.
  ASSERT_TRUE(Press("left_arrow"));
  ASSERT_TRUE(Press("right_arrow"));
  EXPECT_FALSE(Active("buy_panel"));
  EXPECT_TRUE(Active("tuningButtons"));
}

TEST_F(GarageTest, IdsBeyondTheCatalogueFallBackToTheFirstCarAndSet) {
  ProfileStore::WriteText("PlayerName", "Tester");
  // Marking the first start as done skips the seeding, so no bought_car_ flag exists for car 99.
  // The lock check therefore cannot be what rejects it; the id has to be held against the size of
  // the catalogue.
  SetInt("first_time_init", 1);
  SetInt("selected_car_id", 99);  // a catalogue of 100 once; car 99 was never locked here
  SetInt("selected_wheels_for_car_0", 99);
  OpenGarage();
  EXPECT_EQ(Garage().current_car_id, 0);
  EXPECT_EQ(Int("selected_car_id"), 0);
  ASSERT_NE(ShownCar(), nullptr);
  auto* fitter = ShownCar()->GetComponent<game::WheelsGarageController>();
  EXPECT_EQ(fitter->GetCurrentWheelsId(), 0);
  ASSERT_TRUE(fitter->FL);
  EXPECT_EQ(fitter->FL->name(), "Wheel_01(Clone)");
}

TEST_F(GarageTest, ResetSelectedCarOnlyLeavesALockedCar) {
  OpenGarageAsReturningPlayer();
  ASSERT_TRUE(Press("right_arrow"));
  ASSERT_TRUE(Press("right_arrow"));
  // ResetSelectedCar goes by the flag in the store at the moment of the call: changing it by hand
  // from 0 to 1 turns the same shown car from one that is kept into one that is replaced by car 0.
  SetInt("bought_car_2", 0);
  Garage().ResetSelectedCar();
  EXPECT_EQ(Garage().current_car_id, 2) << "an owned car stays";
  SetInt("bought_car_2", 1);
  Garage().ResetSelectedCar();
  EXPECT_EQ(Garage().current_car_id, 0);
  EXPECT_EQ(Int("selected_car_id"), 0);
}

TEST_F(GarageTest, DrivingOffStoresTheModeAsksForAnAdAndLoadsTheCityWithAnOwnedCar) {
  int interstitials = 0;
  // The hooks are set before the garage opens. The second one captures a local by reference, so it
  // must not be called after this test has returned.
  AdHooks::Get().instanceExists = [] { return true; };
  AdHooks::Get().showInterstitial = [&] { ++interstitials; };
  OpenGarageAsReturningPlayer();

  ASSERT_TRUE(Press("ShowCanvas 1"));  // car 0, owned (a locked car is not driven off)
  EXPECT_FALSE(Active("GarageCanvas"));
  EXPECT_TRUE(Active("ModeCanvas"));
  EXPECT_TRUE(Active("theMoneyHolder"));
  ASSERT_TRUE(Press("SetGameMode multi"));
  EXPECT_EQ(ProfileStore::ReadText("game_mode"), "multi");
  EXPECT_TRUE(Active("MapCanvas"));
  EXPECT_FALSE(Active("theMoneyHolder")) << "the map choice shows no money";
  EXPECT_FALSE(Active("moneyButton"));

  ASSERT_TRUE(Press("LoadVideoForMap Desert"));
  EXPECT_EQ(engine::SceneManager::activeName(), "Garage") << "the desert stays locked";
  // A locked map must cost the player no ad. The counter has to be 0 here for the 1 below to come
  // from the launch.
  EXPECT_EQ(interstitials, 0);

  ASSERT_TRUE(Press("load_scene Drive City"));
  EXPECT_EQ(interstitials, 1);
  EXPECT_EQ(Int("selected_car_id"), 0);
  EXPECT_EQ(engine::SceneManager::activeName(), "LoadScreen");
  EXPECT_EQ(platform::LoadingScreenService::Instance().targetScene(), "Drive City");
  // The city is read on a worker thread: give each frame a moment.
  for (int i = 0; i < 3000 && engine::SceneManager::activeName() != "Drive City"; ++i) {
    // At most 3000 rounds with at least 1 ms of sleep in each, so three seconds or more before
    // giving up. The loop stops as soon as the city is active, and if that does not happen the
    // check after it fails instead of the test hanging.
    RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(engine::SceneManager::activeName(), "Drive City");
}

TEST_F(GarageTest, WithoutAnAdManagerTheLaunchGoesOnAndTheSpecialAdIsSkipped) {
  int special = 0;
  AdHooks::Get().showSpecialInterstitial = [&] { ++special; };
  OpenGarageAsReturningPlayer();
  // The same call is made twice with nothing but the instanceExists hook changed in between, so
  // the hook has to be asked at the time of the call, not once when the garage opens.
  Garage().ShowGarageSpecialAd();
  EXPECT_EQ(special, 0);
  AdHooks::Get().instanceExists = [] { return true; };
  Garage().ShowGarageSpecialAd();
  EXPECT_EQ(special, 1);
  Garage().load_scene("Drive City");
  RunFrames(1);
  EXPECT_EQ(engine::SceneManager::activeName(), "LoadScreen");
}

TEST_F(GarageTest, EveryVisitAsksForAReviewAndTheStoreDecidesWhetherToShowIt) {
  // The prompt may appear from the second launch on: the first visit counts 1 and stays quiet, the
  // second counts 2 and shows it.
  platform::WebSettings::Get().promptFromLaunch = 2;
  OpenGarageAsReturningPlayer();
  RunFrames(3);
  EXPECT_EQ(platform::ReviewManager::launches(), 1);
  EXPECT_EQ(platform::ReviewManager::promptsShown(), 0) << "the store keeps quiet on the first launch";
  EXPECT_EQ(Garage()._playReviewInfo, nullptr);

  OpenGarage();
  RunFrames(3);
  EXPECT_EQ(platform::ReviewManager::launches(), 2);
  ASSERT_NE(Obj("ReviewPrompt"), nullptr);
  EXPECT_NE(Garage()._playReviewInfo, nullptr) << "held while the prompt is up";
  auto* star = Obj("ReviewPrompt/Card/Star 5")->GetComponent<engine::Image>();
  EXPECT_EQ(star->sprite, engine::Resources::Load<engine::Sprite>("ui/Star")) << "the stars are star pictures";
  EXPECT_EQ(TextOf("ReviewPrompt/Card/Star 5"), "");
  ASSERT_TRUE(Press("ReviewPrompt/Card/Star 5"));
  RunFrames(2);
  EXPECT_EQ(Obj("ReviewPrompt"), nullptr);
  EXPECT_EQ(Garage()._playReviewInfo, nullptr);
  EXPECT_TRUE(engine::Log::Contains("Review prompt answered with 5 stars"));

  OpenGarage();
  RunFrames(3);
  EXPECT_EQ(Obj("ReviewPrompt"), nullptr) << "once a run at most";

  // The third visit above raised the count to 3 although it showed no prompt. With the store out
  // of reach the request fails before a launch is counted, so the number stays at 3.
  platform::WebSettings::Get().storeReachable = false;
  OpenGarage();
  RunFrames(3);
  EXPECT_EQ(platform::ReviewManager::launches(), 3) << "a failed request launches nothing";
}

}  // namespace
}  // namespace garagetest
