// The wheels shop: the list's states, previewing, buying once for several taps, installing for
// free, the action button's states, paging, and the sets and pictures of the catalogue.
#include <set>
#include <string>

#include "engine/core/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/garage/WheelsShop.h"
#include "tests/garage/GarageFixture.h"

namespace garagetest {
namespace {

class WheelsTest : public GarageTest {
 protected:
  void SetUp() override {
    GarageTest::SetUp();
    OpenGarageAsReturningPlayer();
    // A fatal failure in `SetUp` makes GoogleTest skip the test body, so the tests can rely on the
    // rims panel being open.
    ASSERT_TRUE(Press("ShowRims"));
  }
  game::WheelsPreview& List() { return *AnyObj("WheelsList")->GetComponent<game::WheelsPreview>(); }
  // Looked up on each call through the shown car, so after `right_arrow` it gives the fitter of
  // the new car and not the one of the car left behind.
  game::WheelsGarageController& Fitter() { return *ShownCar()->GetComponent<game::WheelsGarageController>(); }
  engine::Button& Action() { return *AnyObj("wheels_button")->GetComponent<engine::Button>(); }
  std::string Entry(int id) { return "SelectWheel " + std::to_string(id); }
  std::string EntryText(int id) { return TextOf(Entry(id) + "/Label"); }
  bool Framed(int id) { return Active("WheelsList/" + Entry(id) + "/Frame"); }
};

TEST_F(WheelsTest, AFreshProfileHasTheFirstSetInstalledAndOffersTheRest) {
  ASSERT_EQ(List().wheels_sets.size(), 6u);
  EXPECT_EQ(EntryText(0), "Installed");
  EXPECT_TRUE(Framed(0));
  for (int id = 1; id < 6; ++id) {
    EXPECT_EQ(EntryText(id), "Buy Now") << id;
    EXPECT_FALSE(Framed(id)) << id;
  }
  // Entries stand 105 apart from -280 on, which puts entry 1 at -175.
  EXPECT_EQ(AnyObj(Entry(1))->transform().localPosition().x, -280.0f + 105.0f);
  auto* picture = AnyObj(Entry(3))->Child(0)->GetComponent<engine::Image>();
  EXPECT_EQ(picture->sprite, engine::Resources::Load<engine::Sprite>("WheelsPreview/wheel_04"));
}

TEST_F(WheelsTest, PagingMovesByFiveAndThePicturesSkipTheZeroFromTen) {
  ASSERT_TRUE(Press("SlideLeft"));
  EXPECT_EQ(List().start_index, 0) << "nothing left of the first page";
  ASSERT_TRUE(Press("SlideRight"));
  EXPECT_EQ(List().start_index, 5);
  // `end_index` is one past the last set shown. A page holds six sets but moves by five, so 0 to 5
  // is followed by 5 to 10 and set 5 is on both.
  EXPECT_EQ(List().end_index, 11);
  EXPECT_EQ(AnyObj(Entry(8))->Child(0)->GetComponent<engine::Image>()->sprite,
            engine::Resources::Load<engine::Sprite>("WheelsPreview/wheel_09"));
  EXPECT_EQ(AnyObj(Entry(9))->Child(0)->GetComponent<engine::Image>()->sprite,
            engine::Resources::Load<engine::Sprite>("WheelsPreview/wheel_10"));
  // From 5, three presses reach 20 by way of 10 and 15, and the other three must change nothing.
  // The result of `Press` is left unchecked here.
  for (int i = 0; i < 6; ++i) Press("SlideRight");
  EXPECT_EQ(List().start_index, 20);
  EXPECT_EQ(List().end_index, 26) << "the last page ends with the last set";
  ASSERT_NE(AnyObj(Entry(25)), nullptr);
  // `start_point` advances by 105 for each entry placed, so after six it stands at 350, where a
  // seventh would go.
  EXPECT_EQ(List().start_point, -280.0f + 6 * 105.0f);
}

TEST_F(WheelsTest, SeveralTapsThenOneBuyChargesOnceAndInstallsOnThisCarOnly) {
  SetInt("money", 20000);
  ASSERT_TRUE(Press(Entry(3)));
  EXPECT_EQ(Fitter().GetCurrentWheelsId(), 3) << "tapping previews the set on the car";
  EXPECT_EQ(Fitter().FL->name(), "Wheel_04(Clone)");
  EXPECT_TRUE(Framed(3));
  EXPECT_EQ(TextOf("wheels_button/Label"), "");
  EXPECT_TRUE(Active("wheels_button/Price")) << "the buy offer shows its price";
  // Two more previews without buying. Only the last tap may count, so the purchase below has to
  // charge for set 5 and leave set 3 unowned.
  ASSERT_TRUE(Press(Entry(1)));
  ASSERT_TRUE(Press(Entry(5)));
  EXPECT_FALSE(Framed(3));
  EXPECT_TRUE(Framed(5));
  ASSERT_TRUE(Press("wheels_button"));
  EXPECT_EQ(Int("money"), 15000) << "one set bought, once";
  // `wheel_set_` keys record ownership for the whole profile and `selected_wheels_for_car_` keys
  // the set fitted to one car. This is why the purchase must not create a selection for car 1.
  EXPECT_EQ(Int("wheel_set_5"), 1);
  EXPECT_EQ(Int("wheel_set_3"), 0);
  EXPECT_EQ(Int("selected_wheels_for_car_0"), 5);
  EXPECT_EQ(EntryText(5), "Installed");
  EXPECT_EQ(TextOf("wheels_button/Label"), "Installed");
  EXPECT_FALSE(Action().interactable);
  EXPECT_FALSE(ProfileStore::Contains("selected_wheels_for_car_1"));

  // Owned for every car: another car is offered to install it, for nothing.
  ASSERT_TRUE(Press("m_RimsH"));
  SetInt("bought_car_1", 0);
  ASSERT_TRUE(Press("right_arrow"));
  ASSERT_TRUE(Press("ShowRims"));
  EXPECT_EQ(EntryText(0), "Installed");
  EXPECT_EQ(EntryText(5), "Owned");
  ASSERT_TRUE(Press(Entry(5)));
  EXPECT_EQ(TextOf("wheels_button/Label"), "Install");
  EXPECT_FALSE(Active("wheels_button/Price"));
  ASSERT_TRUE(Press("wheels_button"));
  EXPECT_EQ(Int("money"), 15000);
  EXPECT_EQ(Int("selected_wheels_for_car_1"), 5);
  EXPECT_EQ(Int("selected_wheels_for_car_0"), 5);

  // Tapping the installed set: nothing left to do.
  ASSERT_TRUE(Press(Entry(5)));
  EXPECT_EQ(TextOf("wheels_button/Label"), "Installed");
  EXPECT_FALSE(Action().interactable);
}

TEST_F(WheelsTest, TheActionBeforeAnyTapOnlyRebuildsAndARefusedBuyChangesNothing) {
  SetInt("money", 3000);
  // No set has been tapped, so there is nothing to buy or install, and set 0 still counts as
  // installed after the rebuild.
  ASSERT_TRUE(Press("wheels_button"));
  EXPECT_EQ(Int("money"), 3000);
  EXPECT_EQ(TextOf("wheels_button/Label"), "Installed");
  EXPECT_EQ(List().wheels_sets.size(), 6u);

  ASSERT_TRUE(Press(Entry(2)));
  Press(Entry(2));  // the offer made twice still buys once: one binding on the button
  ASSERT_TRUE(Press("wheels_button"));
  EXPECT_EQ(Int("money"), 3000);
  EXPECT_EQ(Int("wheel_set_2"), 0);
  EXPECT_TRUE(Active("noMoney"));
  EXPECT_EQ(Fitter().GetCurrentWheelsId(), 2) << "the preview stays on until the panel closes";
  EXPECT_EQ(Int("selected_wheels_for_car_0"), 0);

  // The offer outlives the refusal: once the money is there, the same button buys without another
  // tap. The 5000 left show one charge; two would leave 0.
  SetInt("money", 10000);
  ASSERT_TRUE(Press("DialogCanvas/noMoney/ShowNoMoney"));
  ASSERT_TRUE(Press("wheels_button"));
  EXPECT_EQ(Int("money"), 5000);
}

TEST_F(WheelsTest, AReopenedPanelDoesNotSellTheFittedSetAgain) {
  SetInt("money", 10000);
  ASSERT_TRUE(Press(Entry(4)));  // a buy offer...
  ASSERT_TRUE(Press("m_RimsH"));  // ...left open when the panel closes: set 0 is back on
  ASSERT_TRUE(Press("ShowRims"));
  EXPECT_EQ(List().current_action, 2);
  // -1 stands for no pending choice. Set 4 must not linger here, or the button could still act on
  // it.
  EXPECT_EQ(List().selected_but_not_mounted, -1);
  EXPECT_FALSE(Action().interactable);
  // Invokes the handler directly, past the disabled button, so the handler itself has to refuse
  // the sale.
  Action().onClick.Invoke();
  EXPECT_EQ(Int("money"), 10000);
}

TEST_F(GarageTest, TheWheelCatalogueHoldsTwentySixDistinctSetsWithTheirPictures) {
  auto sets = engine::Resources::LoadAllTemplates("wheels");
  ASSERT_EQ(sets.size(), 26u);
  // Holds the raw pixels, so two equal pictures fall together and the final count drops below 26.
  std::set<std::vector<uint8_t>> pictures;
  for (size_t i = 0; i < sets.size(); ++i) {
    char name[32];
    // Pads to two digits: index 0 gives `Wheel_01` and index 25 gives `Wheel_26`. The position in
    // the list is checked along with the name, since set ids are one less than the number in the
    // name.
    std::snprintf(name, sizeof name, "Wheel_%02d", int(i) + 1);
    EXPECT_EQ(sets[i]->name(), name);
    std::snprintf(name, sizeof name, "wheel_%02d", int(i) + 1);
    auto sprite = engine::Resources::Load<engine::Sprite>(std::string("WheelsPreview/") + name);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->texture, nullptr) << name;
    pictures.insert(sprite->texture->rgba());
  }
  EXPECT_EQ(pictures.size(), 26u) << "every set looks different";
}

}  // namespace
}  // namespace garagetest
