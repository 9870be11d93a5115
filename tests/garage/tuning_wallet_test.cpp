// Tuning stages on the engine panel and the wallet under every purchase.
#include <climits>
#include <string>

#include "engine/ui/Slider.h"
#include "tests/garage/GarageFixture.h"

namespace garagetest {
namespace {

// The names belonging to one tuning category. `type` is the argument of `UpgradeStages`, and `key`
// is a prefix that takes the car number, so car 0 keeps its speed stage under `speed_stage_car_0`.
// The others are the names of objects on the panel.
struct Category {
  const char* type;
  const char* key;
  const char* row;
  const char* stage;
  const char* slider;
  const char* price;
  const char* icon;
};
// The strings are looked up exactly as written, spelling included, so `handilingFilter` has to
// match the name of the object.
const Category kCategories[] = {
    {"speed", "speed_stage_car_", "Speed", "stageSpeed", "maxSpeedFilter", "priceSpeed", "speedIcon"},
    {"acc", "acceleration_stage_car_", "Acceleration", "stageAcc", "accFilter", "priceAcc", "accIcon"},
    {"handling", "handling_stage_car_", "Handling", "stageHandling", "handilingFilter", "priceHandling", "handlingIcon"},
    {"braking", "braking_stage_car_", "Braking", "stageBraking", "brakingFilter", "priceBraking", "brakingIcon"},
    {"nitro", "nitro_stage_car_", "Nitro", "stageNitro", "nitroFilter", "priceNitro", "nitroIcon"},
};

class TuningTest : public GarageTest {
 protected:
  float SliderValue(const char* name) { return AnyObj(name)->GetComponent<engine::Slider>()->value(); }
};

TEST_F(TuningTest, ThePanelShowsTheNextStageItsPriceAndTheFill) {
  OpenGarageAsReturningPlayer();
  // Each category at another stage, so a mix-up between rows shows.
  for (int i = 0; i < 5; ++i) SetInt(std::string(kCategories[i].key) + "0", i % 4);
  // Opened after the stages are written, because opening the panel is what has to bring them onto
  // the rows.
  ASSERT_TRUE(Press("ShowEngine"));
  ASSERT_TRUE(Active("m_Engine"));
  for (int i = 0; i < 5; ++i) {
    const Category& c = kCategories[i];
    // The stages run 0, 1, 2, 3, 0 down the table. Stage 1 must show STAGE 2, a price of 10000 and
    // a fill of 30; stage 3 is the top and shows MAX, no price, no icon and a fill of 90.
    const int s = i % 4;
    SCOPED_TRACE(c.type);
    EXPECT_EQ(TextOf(c.stage), s == 3 ? "MAX" : "STAGE " + std::to_string(s + 1));
    EXPECT_EQ(TextOf(c.price), s == 3 ? "" : std::to_string((s + 1) * 5000));
    EXPECT_EQ(Active(c.icon), s != 3);
    EXPECT_EQ(SliderValue(c.slider), float(s * 30));
  }
}

TEST_F(TuningTest, UpgradesCostTheirStageAndStopAtTheTop) {
  OpenGarageAsReturningPlayer();
  ASSERT_TRUE(Press("ShowEngine"));
  // Exactly the price of the first step, so the purchase must succeed with nothing left over. It
  // is written while the panel is open, so the press has to see the new balance.
  SetInt("money", 5000);
  ASSERT_TRUE(Press("UpgradeStages speed"));
  EXPECT_EQ(Int("speed_stage_car_0"), 1);
  EXPECT_EQ(Int("money"), 0);
  EXPECT_EQ(TextOf("stageSpeed"), "STAGE 2");
  EXPECT_EQ(TextOf("priceSpeed"), "10000");
  EXPECT_EQ(SliderValue("maxSpeedFilter"), 30.0f);

  // From stage 2 the step costs three times 5000: one less is refused.
  SetInt("speed_stage_car_0", 2);
  SetInt("money", 14999);
  ASSERT_TRUE(Press("UpgradeStages speed"));
  EXPECT_EQ(Int("speed_stage_car_0"), 2);
  EXPECT_EQ(Int("money"), 14999);
  EXPECT_TRUE(Active("noMoney"));
  // A refusal toggles the notice, so it is closed by hand here. Left open, it would upset the last
  // check of this test.
  ASSERT_TRUE(Press("DialogCanvas/noMoney/ShowNoMoney"));
  SetInt("money", 15000);
  ASSERT_TRUE(Press("UpgradeStages speed"));
  EXPECT_EQ(Int("speed_stage_car_0"), 3);
  EXPECT_EQ(Int("money"), 0);
  EXPECT_EQ(TextOf("stageSpeed"), "MAX");
  EXPECT_FALSE(Active("speedIcon"));
  EXPECT_EQ(SliderValue("maxSpeedFilter"), 90.0f);

  // At the top nothing is charged and the panel is not even refreshed.
  SetInt("money", 50000);
  // `SetStagesInfo` writes this label, so the marker survives only if the press leaves without a
  // refresh.
  AnyObj("stageSpeed")->GetComponent<engine::Text>()->text = "untouched";
  ASSERT_TRUE(Press("UpgradeStages speed"));
  EXPECT_EQ(Int("money"), 50000);
  EXPECT_EQ(Int("speed_stage_car_0"), 3);
  EXPECT_EQ(TextOf("stageSpeed"), "untouched");
  EXPECT_FALSE(Active("noMoney"));
}

TEST_F(TuningTest, AnUpgradeTouchesOnlyTheShownCarAndAnUnknownTypeOnlyRefreshes) {
  OpenGarageAsReturningPlayer();
  SetInt("money", 100000);
  SetInt("bought_car_1", 0);
  ASSERT_TRUE(Press("right_arrow"));
  ASSERT_TRUE(Press("ShowEngine"));
  for (const Category& c : kCategories) ASSERT_TRUE(Press(std::string("UpgradeStages ") + c.type));
  for (const Category& c : kCategories) {
    EXPECT_EQ(Int(std::string(c.key) + "1"), 1) << c.type;
    EXPECT_EQ(Int(std::string(c.key) + "0"), 0) << c.type;
    EXPECT_EQ(Int(std::string(c.key) + "2"), 0) << c.type;
  }
  // Five first steps at 5000 each take 25000 and leave 75000.
  EXPECT_EQ(Int("money"), 100000 - 5 * 5000);

  // Written behind the panel's back, so the label is out of date until something refreshes it. The
  // unknown type must do that and charge nothing.
  SetInt("nitro_stage_car_1", 3);
  Garage().UpgradeStages("turbo");
  EXPECT_EQ(TextOf("stageNitro"), "MAX") << "refreshed";
  EXPECT_EQ(Int("money"), 100000 - 5 * 5000);
}

TEST_F(TuningTest, ADamagedStageNeitherPaysOutNorPassesTheTop) {
  OpenGarageAsReturningPlayer();
  SetInt("money", 1000);
  // Priced as (stage + 1) * 5000, a stage of -7 would cost -30000, and paying that would add
  // money. Treated as stage 0 the step costs 5000, which the 1000 in the wallet cannot cover.
  SetInt("handling_stage_car_0", -7);
  ASSERT_TRUE(Press("ShowEngine"));
  EXPECT_EQ(TextOf("stageHandling"), "STAGE 1");
  Garage().UpgradeStages("handling");
  EXPECT_EQ(Int("money"), 1000) << "a negative stage must not price the step below zero";
  // Beyond the top stage of 3, which the panel has to show like the top itself.
  SetInt("handling_stage_car_0", 9);
  Garage().SetStagesInfo();
  EXPECT_EQ(TextOf("stageHandling"), "MAX");
}

// ---- wallet -----------------------------------------------------------------------------------

TEST_F(GarageTest, TheWalletTakesWhatIsThereAndNeverMore) {
  OpenGarageAsReturningPlayer();
  struct Case {
    int32_t stored, sum;
    bool taken;
    int32_t left;
  };
  // The sums lie on the edges: the whole balance, one more than it, nothing at all, one from an
  // empty wallet, and the largest value the type holds.
  const Case cases[] = {{500, 500, true, 0}, {500, 501, false, 500}, {500, 0, true, 500}, {0, 1, false, 0},
                        {INT_MAX, INT_MAX, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " - " + std::to_string(c.sum));
    SetInt("money", c.stored);
    Wallet().money = -1;  // the profile, not the field, decides
    // The notice is not reset between cases, so each is compared with the state before it. The
    // second case opens it, the third leaves it open, the fourth closes it again and the last
    // leaves it closed.
    const bool wasOpen = Active("noMoney");
    EXPECT_EQ(Wallet().RemoveMoney(c.sum), c.taken);
    EXPECT_EQ(Int("money"), c.left);
    EXPECT_EQ(Wallet().money, c.left);
    EXPECT_EQ(Active("noMoney"), c.taken ? wasOpen : !wasOpen) << "a refusal toggles the notice";
    if (c.taken) {
      EXPECT_EQ(TextOf("moneySystem"), std::to_string(c.left));
    }
  }
}

TEST_F(GarageTest, AddingMoneyRaisesTheGarageLabelAndStopsAtTheTopOfTheRange) {
  OpenGarageAsReturningPlayer();
  Wallet().AddMoney(250);
  EXPECT_EQ(Int("money"), 10250);
  EXPECT_EQ(TextOf("moneySystem"), "10250");
  // 10250 + `INT_MAX` does not fit in 32 bits, so the sum has to be limited before it is stored.
  Wallet().AddMoney(INT_MAX);
  EXPECT_EQ(Int("money"), INT_MAX) << "saturates instead of wrapping to a debt";
}

TEST_F(GarageTest, OutsideTheGarageAddingMoneyOnlyWritesTheProfile) {
  // A wallet on an object made by hand, with no garage open, so that adding money has no garage
  // label to raise.
  engine::Object* o = scene().CreateObject("Wallet");
  auto* label = o->AddComponent<engine::Text>();
  auto* wallet = o->AddComponent<game::MoneySystemGarage>();
  SetInt("money", 40);
  // One frame lets the wallet fill its label from the profile. The marker text set afterwards then
  // shows whether `AddMoney` writes to it.
  RunFrames(1);
  EXPECT_EQ(label->text, "40");
  label->text = "kept";
  wallet->AddMoney(2);
  EXPECT_EQ(Int("money"), 42);
  EXPECT_EQ(label->text, "kept");
}

}  // namespace
}  // namespace garagetest
