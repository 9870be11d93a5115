// What the garage tells and allows a player beyond its stores and purchases: the special offer
// button, a locked car's DRIVE, the owned car's card, what each upgrade gives and costs, the
// not-enough-money notice, achievements at game moments, the name field, and Escape (the phone's
// back button) as the way back out of every dialog and screen.
#include <string>

#include "engine/core/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "game/ads/AdsManager.h"
#include "game/garage/CameraRotate.h"
#include "game/garage/DailyReward.h"
#include "platform/web/WebServices.h"
#include "tests/garage/GarageFixture.h"

namespace garagetest {
namespace {

// An unknown id is reported as a failure, since returning false alone would let
// EXPECT_FALSE(Unlocked(...)) pass on a mistyped id.
bool Unlocked(const std::string& id) {
  for (const auto& a : platform::Achievements::List())
    if (a.id == id) return a.unlocked;
  ADD_FAILURE() << "no achievement " << id;
  return false;
}

class GarageScreen : public GarageTest {
 protected:
  // Clicks the object as Press does, but a refusal is an answer here, not a failure.
  bool Pressable(const std::string& name, std::string* why = nullptr) {
    // A missing object also answers false and leaves why as it was, so a test that cares about the
    // reason has to check the text too.
    engine::Object* o = AnyObj(name);
    return o && engine::PressUiObject(*o, why);
  }
  void Escape() {
    backend().PressKey(engine::Key::Escape);
    RunFrames(2);
  }
};

TEST_F(GarageScreen, TheOffersButtonShowsTheSpecialInterstitial) {
  int special = 0;
  AdHooks::Get().instanceExists = [] { return true; };
  AdHooks::Get().showSpecialInterstitial = [&] { ++special; };
  OpenGarageAsReturningPlayer();
  // Presses the button where the controller test calls ShowGarageSpecialAd itself, so this covers
  // the wiring from the button to the ad as well.
  ASSERT_TRUE(Press("ShowGarageSpecialAd"));
  EXPECT_EQ(special, 1);
}

TEST_F(GarageScreen, TheMapChoiceShowsTheBannerWhereTheTopBarLeavesRoom) {
  OpenGarageAsReturningPlayer();
  auto* ads = engine::CreateObject("AdsManager")->AddComponent<game::AdsManager>();
  ads->androidAdUnitIdBanner = "unit/banner";
  RunFrames(1);
  ASSERT_TRUE(Press("ShowCanvas 1"));
  EXPECT_FALSE(ads->isBannerInView) << "the garage's own top bar has no room for it";
  ASSERT_TRUE(Press("SetGameMode single"));
  EXPECT_TRUE(ads->isBannerInView);
  EXPECT_FALSE(Active("PlayerBadge")) << "the one part of the bar the banner would cover";
  EXPECT_TRUE(Active("ShowHideSettings"));
  // Going back has to undo both effects of the map screen: the banner leaves and the badge
  // returns.
  Escape();
  EXPECT_TRUE(Active("ModeCanvas"));
  EXPECT_FALSE(ads->isBannerInView);
  EXPECT_TRUE(Active("PlayerBadge"));
}

TEST_F(GarageScreen, ALockedCarCannotBeDrivenOffAndAnOwnedOneShowsItsCard) {
  OpenGarageAsReturningPlayer();
  EXPECT_TRUE(Active("car_info"));
  EXPECT_EQ(TextOf("car_name"), "PICO");
  EXPECT_EQ(TextOf("car_figures"), "150 km/h   70 HP");

  ASSERT_TRUE(Press("right_arrow"));
  std::string why;
  EXPECT_FALSE(Pressable("ShowCanvas 1", &why)) << "DRIVE on a locked car";
  EXPECT_NE(why.find("not interactable"), std::string::npos) << why;
  EXPECT_FALSE(Active("car_info")) << "the buy panel tells a locked car's figures";

  SetInt("money", 100000);
  ASSERT_TRUE(Press("BuyCar"));
  EXPECT_TRUE(Pressable("ShowCanvas 1")) << "bought, it drives";
  EXPECT_TRUE(Active("ModeCanvas"));
  // Unlike a locked car, the bought one survives the next start: its flag is 0, so selected_car_id
  // stays at 1 instead of falling back to 0.
  OpenGarageAsReturningPlayer();
  EXPECT_EQ(Garage().current_car_id, 1);
  EXPECT_TRUE(Active("car_info"));
  EXPECT_EQ(TextOf("car_name"), "METRO");
}

TEST_F(GarageScreen, UpgradesSayWhatTheyGiveAndLookPressableOnlyWhenAffordable) {
  OpenGarageAsReturningPlayer();
  auto plusColor = [&](const char* type) {
    return AnyObj(std::string("UpgradeStages ") + type)->GetComponent<engine::Image>()->color;
  };
  ASSERT_TRUE(Press("ShowEngine"));
  // Taken with 10000 in the wallet and the stage at 5000, so this is the affordable colour the
  // later checks compare with.
  const engine::Color green = plusColor("speed");
  EXPECT_EQ(TextOf("Speed/Gain"), "+8 km/h top speed");
  EXPECT_EQ(TextOf("Nitro/Gain"), "+50 nitro");
  EXPECT_EQ(TextOf("stageSpeed"), "STAGE 1");
  EXPECT_EQ(TextOf("priceSpeed"), "5000");

  // 10000 buys the first stage (5000) and leaves 5000: the next costs 10000.
  ASSERT_TRUE(Press("UpgradeStages speed"));
  EXPECT_EQ(TextOf("priceSpeed"), "10000");
  EXPECT_NE(plusColor("speed"), green) << "10000 is out of reach";
  // Exactly 5000 is left and this stage costs 5000: having just enough counts as affordable.
  EXPECT_EQ(plusColor("acc"), green) << "5000 still is not";

  // A refused purchase says how much is missing and how to earn it.
  ASSERT_TRUE(Press("UpgradeStages speed"));
  ASSERT_TRUE(Active("noMoney"));
  const std::string notice = TextOf("noMoneyText");
  EXPECT_NE(notice.find("5000 more"), std::string::npos) << notice;
  EXPECT_NE(notice.find("daily bonus"), std::string::npos) << notice;

  SetInt("money", 1000000);
  ASSERT_TRUE(Press("ShowNoMoney"));
  // One stage was bought above, so two more reach the third and last. The money was set high so
  // that neither purchase is refused.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Press("UpgradeStages speed"));
  EXPECT_EQ(TextOf("stageSpeed"), "MAX");
  EXPECT_EQ(TextOf("Speed/Gain"), "fully tuned");
  EXPECT_NE(plusColor("speed"), green) << "nothing left to buy";
}

TEST_F(GarageScreen, GameMomentsUnlockAchievements) {
  // Nothing may be unlocked at the start, or the checks below could pass on leftovers from an
  // earlier test.
  for (const auto& a : platform::Achievements::List()) EXPECT_FALSE(a.unlocked) << a.id;
  OpenGarageAsReturningPlayer();
  ASSERT_TRUE(Press("ShowDaily"));
  RunSeconds(0.6);
  ASSERT_TRUE(Press("DialogCanvas/dailyBonus/Tiles/Day1/clame"));
  EXPECT_TRUE(Unlocked("daily"));
  // Set after the daily reward is claimed, so whatever the claim paid is overwritten and the
  // purchases below do not depend on it.
  SetInt("money", 1000000);

  ASSERT_TRUE(Press("right_arrow"));
  ASSERT_TRUE(Press("BuyCar"));
  EXPECT_TRUE(Unlocked("first_car"));

  ASSERT_TRUE(Press("ShowEngine"));
  ASSERT_TRUE(Press("UpgradeStages acc"));
  EXPECT_TRUE(Unlocked("tuned"));
  // One stage is enough for tuned; full_stage is checked after three, the number that brings the
  // speed upgrade to MAX.
  EXPECT_FALSE(Unlocked("full_stage"));
  ASSERT_TRUE(Press("UpgradeStages acc"));
  ASSERT_TRUE(Press("UpgradeStages acc"));
  EXPECT_TRUE(Unlocked("full_stage"));

  ASSERT_TRUE(Press("ShowRims"));
  ASSERT_TRUE(Press("SelectWheel 3"));
  ASSERT_TRUE(Press("wheels_button"));
  EXPECT_TRUE(Unlocked("rims"));

  EXPECT_FALSE(Unlocked("city"));
  // Called directly, with no frame run before the check: the unlock has to happen within
  // load_scene, not once the city has finished loading.
  Garage().load_scene("Drive City");
  EXPECT_TRUE(Unlocked("city"));
  EXPECT_GE(engine::Log::Count(engine::LogLevel::Info, "Achievement unlocked: New Wheels"), 1u);
}

TEST_F(GarageScreen, SignedOutTheAchievementsButtonSaysWhyAndTheNoticeGoes) {
  OpenGarageAsReturningPlayer();
  // Guards the precondition: the notice belongs to the signed-out state, which this test takes as
  // the default instead of setting it.
  ASSERT_FALSE(platform::WebSettings::Get().signedIn);
  ASSERT_TRUE(Press("OpenAchievements"));
  EXPECT_EQ(Obj("AchievementsScreen"), nullptr);
  ASSERT_TRUE(Active("servicesNotice"));
  EXPECT_NE(TextOf("servicesNotice").find("sign in"), std::string::npos);
  // No press closes the notice; it has to go by itself within 3.5 seconds.
  RunSeconds(3.5);
  EXPECT_FALSE(Active("servicesNotice"));
}

TEST_F(GarageScreen, TheNameFieldSelectsItsProposalAndSaysWhenItIsFull) {
  OpenGarage();
  auto& field = *Screen().nameInput;
  const std::string proposed = field.text();
  ASSERT_TRUE(Press("nameInput"));
  RunFrames(1);
  EXPECT_TRUE(field.allSelected()) << proposed << " is selected on focus";
  backend().PressKey(engine::Key::J);
  RunFrames(2);
  EXPECT_EQ(field.text(), "j") << "the first key replaces the proposal";
  EXPECT_FALSE(field.allSelected());
  EXPECT_EQ(TextOf("nameHint"), game::UIController::kNameHint);
  // The j already takes one place, so 15 of the 17 presses fit: 1 + 15 = 16, the limit. The last
  // two must be dropped without changing the text.
  for (int i = 0; i < 17; ++i) {
    backend().PressKey(engine::Key::A);
    RunFrames(2);
  }
  EXPECT_EQ(field.text(), "j" + std::string(15, 'a'));
  EXPECT_TRUE(field.atLimit());
  EXPECT_NE(TextOf("nameHint").find("16 characters"), std::string::npos) << TextOf("nameHint");
  // One character less makes 15, which is below the limit, so the usual hint must return.
  backend().PressKey(engine::Key::Backspace);
  RunFrames(2);
  EXPECT_EQ(TextOf("nameHint"), game::UIController::kNameHint);
}

// Escape, from the top: each press closes the top-most thing or steps a screen back.
TEST_F(GarageScreen, EscapeClosesWhatIsOpenOtherwiseGoesBack) {
  // Starts without a stored name so that the terms dialog is up, the one dialog in this test that
  // Escape must leave open.
  OpenGarage();
  ASSERT_TRUE(Active("termAndGdprModal"));
  Escape();
  EXPECT_TRUE(Active("termAndGdprModal")) << "the terms are agreed to, not dismissed";
  EXPECT_FALSE(Active("m_ExitNotification"));
  ASSERT_TRUE(Press("AgreeTos"));

  // The rows run in turn in the same garage, so a dialog that one row failed to close would
  // disturb the next.
  const struct {
    const char* open;  // the button that opens it
    const char* shown;
  } dialogs[] = {
      {"ShowDaily", "dailyBonus"},       {"ShowHideSettings", "settingsPanel"}, {"ShowEngine", "m_Engine"},
      {"ShowRims", "m_Rims"},            {"ShowPaint", "m_Color"},              {"ShowExitNotification", "m_ExitNotification"},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.shown);
    ASSERT_TRUE(Press(d.open));
    ASSERT_TRUE(Active(d.shown));
    Escape();
    EXPECT_FALSE(Active(d.shown));
    EXPECT_TRUE(Active("left_arrow")) << "the car arrows are back";
    EXPECT_FALSE(Active("m_ExitNotification")) << "one press closes one thing";
  }
  auto* orbit = Obj("Main Camera")->GetComponent<game::CameraRotate>();
  EXPECT_TRUE(orbit->working) << "closing the paint panel lets the view turn again";

  // Two dialogs: the one on top goes first.
  ASSERT_TRUE(Press("ShowHideSettings"));
  ASSERT_TRUE(Press("ShowExitNotification"));
  // The settings were opened first and the exit question second, so Escape has to close them in
  // reverse order, one for each press.
  Escape();
  EXPECT_FALSE(Active("m_ExitNotification"));
  EXPECT_TRUE(Active("settingsPanel"));
  Escape();
  EXPECT_FALSE(Active("settingsPanel"));

  // Screens: map -> mode -> garage -> the exit question.
  ASSERT_TRUE(Press("ShowCanvas 1"));
  ASSERT_TRUE(Press("SetGameMode single"));
  ASSERT_TRUE(Active("MapCanvas"));
  Escape();
  EXPECT_TRUE(Active("ModeCanvas"));
  Escape();
  EXPECT_TRUE(Active("GarageCanvas"));
  EXPECT_TRUE(Active("theMoneyHolder"));
  Escape();
  EXPECT_TRUE(Active("m_ExitNotification"));
  // On the exit question Escape means no: the question closes and the game stays in the garage
  // scene.
  Escape();
  EXPECT_FALSE(Active("m_ExitNotification"));
  EXPECT_EQ(engine::SceneManager::activeName(), "Garage");
}

}  // namespace
}  // namespace garagetest
