// The generated catalogue (cars that are distinct cars, their parts and prices) and the scripted
// visits of assets/scripts, the first of which the headless demo plays.
#include <set>
#include <string>

#include "game/garage/content/GarageContent.h"
#include "engine/backend/headless/ScriptRunner.h"
#include "engine/core/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "game/ScriptHooks.h"
#include "game/garage/DailyReward.h"
#include "game/garage/Paint.h"
#include "game/garage/WheelsShop.h"
#include "tests/garage/GarageFixture.h"

namespace garagetest {
namespace {

TEST_F(GarageTest, EveryCarIsACompleteTemplateAndNoTwoLookAlike) {
  auto cars = engine::Resources::LoadAllTemplates("Cars");
  ASSERT_GE(cars.size(), 12u);
  ASSERT_LE(cars.size(), 50u);
  std::set<std::string> shapes;
  int cheapest = 1 << 30, dearest = 0;
  for (const auto& t : cars) {
    SCOPED_TRACE(t->name());
    engine::Object* car = engine::Instantiate(t, engine::Vec3(0, 0, 0), engine::Quat(1, 0, 0, 0));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->tag(), "CarInstance");
    auto* stats = car->GetComponent<game::CarPriceAndStats>();
    ASSERT_NE(stats, nullptr);
    EXPECT_GT(stats->top_speed, 100);
    EXPECT_GT(stats->whp, 50);
    cheapest = std::min(cheapest, stats->price);
    dearest = std::max(dearest, stats->price);
    EXPECT_NE(car->GetComponent<game::WheelsGarageController>(), nullptr);
    EXPECT_NE(car->GetComponent<game::CarCustomization>(), nullptr);
    engine::Object* body = car->FindChild("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->tag(), "ColorBody");
    EXPECT_NE(body->GetComponent<game::ObjectColor>(), nullptr);
    for (const char* slot : {"Wheel Models/FL", "Wheel Models/FR", "Wheel Models/RL", "Wheel Models/RR"})
      EXPECT_NE(car->FindChild(slot), nullptr) << slot;
    // Left wheels on the left, front ones ahead.
    EXPECT_LT(car->FindChild("Wheel Models/FL")->transform().localPosition().x, 0);
    EXPECT_GT(car->FindChild("Wheel Models/FL")->transform().localPosition().z,
              car->FindChild("Wheel Models/RL")->transform().localPosition().z);
    // The body's size, to the centimetre, tells the shapes apart.
    engine::Bounds b = body->GetComponent<engine::MeshRenderer>()->meshData()->bounds();
    char key[64];
    std::snprintf(key, sizeof key, "%.2f %.2f %.2f", b.size().x, b.size().y, b.size().z);
    shapes.insert(key);
    for (const char* part : {"Glass", "Trim", "Headlights", "Taillights"}) EXPECT_NE(car->FindChild(part), nullptr) << part;
    engine::Destroy(car);
  }
  EXPECT_EQ(shapes.size(), cars.size());
  EXPECT_LT(cheapest, 10000);
  EXPECT_GT(dearest, 100000);
}

TEST_F(GarageTest, TheDailyLadderHoldsTenGrowingAmounts) {
  OpenGarageAsReturningPlayer();
  auto* ladder = AnyObj("dailyBonus")->GetComponent<game::DailyRewardOrvo>();
  ASSERT_EQ(ladder->dailyRewardsUI.size(), 10u);
  int last = 0;
  for (auto& tile : ladder->dailyRewardsUI) {
    ASSERT_TRUE(tile);
    EXPECT_GT(tile->money, last);
    last = tile->money;
  }
}

// The scripted visits, each on a fresh profile as the demo plays them: garage.script from the
// entry scene (a name, the bonus, a stage, wheels, a car, paint, the drive off) and
// garage_more.script (the ladder over days, field tables, colours, painting and swiping by name).
class ScriptTest : public GarageTest {
 protected:
  void Play(const std::string& file) {
    auto hooks = game::MakeScriptHooks();
    engine::ScriptRunner script(runner(), hooks.get());
    engine::ScriptResult r = script.RunFile(engine::Resources::AssetDir() + "/scripts/" + file);
    EXPECT_TRUE(r.ok) << file << ":" << r.line << ": " << r.message;
  }
};

TEST_F(ScriptTest, TheGarageVisitPasses) {
  engine::SceneManager::LoadScene(0);
  Play("garage.script");
}

TEST_F(ScriptTest, TheSecondGarageScriptPasses) { Play("garage_more.script"); }

}  // namespace
}  // namespace garagetest
