// The city as a player meets it: the scene built from the layout, the car spawned by the alone
// path of the city start, and the scripted visit of assets/scripts/city.script.
#include <set>

#include "engine/backend/headless/ScriptRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/StaticBatch.h"
#include "engine/ui/Button.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/RectTransform.h"
#include "game/ScriptHooks.h"
#include "game/ads/AdsManager.h"
#include "platform/ads/AdNetwork.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/MobileAds.h"
#include "tests/ads/AdsFixture.h"
#include "game/world/CarSpawn.h"
#include "platform/navigator/CityLayout.h"
#include "platform/traffic/TrafficSystem.h"
#include "tests/world/WorldFixture.h"

namespace worldtest {
namespace {

TEST_F(WorldTest, TheCityIsATownWithTheReturningPlayersCarInIt) {
  ReturningPlayer();
  OpenCity();
  size_t statics = 0;
  for (auto& o : scene().objects())
    if (o->IsAlive() && o->isStatic()) ++statics;
  EXPECT_GE(statics, 20000u);
  const platform::CityLayout& layout = platform::CityLayout::Default();
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (const auto& n : layout.nodes) minX = std::min(minX, n.x), maxX = std::max(maxX, n.x), minZ = std::min(minZ, n.z), maxZ = std::max(maxZ, n.z);
  EXPECT_GE((maxX - minX) * (maxZ - minZ), 4.0e6f);
  std::set<std::string> kinds;
  for (const auto& r : layout.roads) kinds.insert(r.kind);
  EXPECT_EQ(kinds, (std::set<std::string>{"avenue", "highway", "ring", "street"}));
  ASSERT_NE(Spawner(), nullptr);
  engine::Object* car = Spawner()->spawnedCar.Get();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->name(), "Car01_Pico(Clone)0") << "renamed after its view number, 0 outside a room";
  EXPECT_EQ(ProfileStore::ReadText("game_mode"), "single");
  auto* traffic = engine::Find("Traffic")->GetComponent<platform::TrafficSystem>();
  EXPECT_TRUE(traffic->running());
  EXPECT_EQ(traffic->playerTransform.Get(), car);
  EXPECT_GE(engine::FindObjectsOfType<platform::TrafficNode>().size(), 2000u);
}

// The spawner asks for the top banner ad as the car lands: it covers none of the buttons of the
// driving screen (an ad over a control takes the tap meant for it), and the money and odometer
// stay in sight.
TEST_F(WorldTest, TheTopBannerCoversNoneOfTheDrivingScreensButtonsOrFigures) {
  ReturningPlayer();
  platform::AdNetwork::Instance().Configure(adstest::Reliable());
  platform::MobileAds::Initialize(nullptr);
  auto* ads = engine::CreateObject("AdsManager")->AddComponent<game::AdsManager>();
  ads->androidAdUnitIdBanner = "unit/banner";
  OpenCity();
  engine::Object* banner = nullptr;
  for (int i = 0; i < 50 && !(banner && banner->activeInHierarchy()); ++i) {
    RunSeconds(0.1);
    if (engine::Object* overlay = engine::Find(platform::AdOverlay::kRootName)) banner = overlay->FindChild("AdBanner");
  }
  ASSERT_TRUE(ads->isBannerInView);
  ASSERT_TRUE(banner && banner->activeInHierarchy()) << "the banner is up";
  struct Box {
    engine::Vec2 lo, hi;
  };
  auto boxOf = [](engine::Object& o) {
    Box b{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (engine::Vec2 c : o.GetComponent<engine::RectTransform>()->GetWorldCorners()) b.lo = glm::min(b.lo, c), b.hi = glm::max(b.hi, c);
    return b;
  };
  const Box ad = boxOf(*banner);
  auto covered = [&](engine::Object& o) {
    const Box b = boxOf(o);
    return b.lo.x < ad.hi.x && ad.lo.x < b.hi.x && b.lo.y < ad.hi.y && ad.lo.y < b.hi.y;
  };
  int buttons = 0;
  for (auto& o : scene().objects()) {
    if (!o->IsAlive() || !o->activeInHierarchy() || !o->GetComponent<engine::Button>() || o->IsDescendantOf(banner->parent())) continue;
    ++buttons;
    EXPECT_FALSE(covered(*o)) << o->Path() << " lies under the banner";
  }
  EXPECT_GE(buttons, 4) << "GARAGE, RECOVER, MAP and NAVIGATOR at least";
  for (const char* figure : {"DriveCanvas Online/Money", "DriveCanvas Online/Km"}) {
    engine::Object* o = engine::Find(figure);
    ASSERT_NE(o, nullptr) << figure;
    EXPECT_FALSE(covered(*o)) << figure << " lies under the banner";
  }
}

// A building's walls are one mesh of stripes (wall, glass, shop front) in place of its old box:
// it still merges into its chunk's batch, still hides what lies behind it, and its stripes cover
// the four sides of its box once each, with neither gaps nor overlaps (the drawn walls match the
// collider).
TEST_F(WorldTest, EachBuildingsWallsAreOneMergedFacadeCoveringItsBoxOnce) {
  ReturningPlayer();
  OpenCity();
  size_t buildings = 0;
  for (auto& o : scene().objects()) {
    if (!o->IsAlive() || o->name() != "Building") continue;
    ++buildings;
    auto* r = o->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    const auto mesh = r->meshData();
    ASSERT_TRUE(mesh);
    EXPECT_LE(mesh->vertices.size(), engine::kMergeVertexLimit);
    EXPECT_TRUE(mesh->solidBox);
    EXPECT_EQ(mesh->subMeshCount(), r->sharedMaterials.size());
    EXPECT_NEAR(glm::length(mesh->bounds().min - engine::Vec3(-0.5f)), 0, 1e-5f);
    EXPECT_NEAR(glm::length(mesh->bounds().max - engine::Vec3(0.5f)), 0, 1e-5f);
    float area = 0;
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      const engine::Vec3 a = mesh->vertices[mesh->indices[i]].position, b = mesh->vertices[mesh->indices[i + 1]].position,
                         c = mesh->vertices[mesh->indices[i + 2]].position;
      const engine::Vec3 n = glm::cross(b - a, c - a);
      area += glm::length(n) * 0.5f;
      // Faces point out of the building.
      EXPECT_GT(glm::dot(n, mesh->vertices[mesh->indices[i]].normal), 0);
    }
    EXPECT_NEAR(area, 4, 1e-3f) << "the unit box's four sides";
    if (HasFailure()) break;
  }
  EXPECT_GE(buildings, 1000u);
}

TEST_F(WorldTest, TheCityVisitScriptPasses) {
  ReturningPlayer();
  engine::SceneManager::LoadScene("Garage");
  RunFrames(2);
  auto hooks = game::MakeScriptHooks();
  engine::ScriptRunner script(runner(), hooks.get());
  engine::ScriptResult r = script.RunFile(engine::Resources::AssetDir() + "/scripts/city.script");
  EXPECT_TRUE(r.ok) << "city.script:" << r.line << ": " << r.message;
}

// The city's small GUI box: drawn every frame in the bottom-left corner while permanent; a timed
// one counts its seconds down and then is gone.
TEST_F(WorldTest, TheCitysPlaceBoxShowsInTheCornerAndATimedOneGoes) {
  ReturningPlayer();
  OpenCity();
  auto* box = engine::Find("Place Box")->GetComponent<game::CarCustomizationGamePlay>();
  ASSERT_NE(box, nullptr);
  auto drawn = [&]() -> const engine::DrawCommand* {
    for (const auto& c : engine::FrameDrawList().commands)
      if (c.kind == engine::DrawCommand::Kind::Text && c.text == box->text) return &c;
    return nullptr;
  };
  RunFrames(1);
  const engine::DrawCommand* text = drawn();
  ASSERT_NE(text, nullptr) << "the box is drawn";
  EXPECT_FLOAT_EQ(text->fontSize, 10);
  for (const engine::Vec2& corner : text->corners) {
    EXPECT_LT(corner.x, 400) << "on the left";
    EXPECT_LT(float(engine::Screen::height()) - corner.y, 80) << "at the bottom (GUI y runs down)";
  }
  box->messagePermanent = false;
  box->SetMessageDuration(0.5f);
  RunSeconds(0.2);
  EXPECT_NE(drawn(), nullptr);
  RunSeconds(0.5);
  EXPECT_EQ(drawn(), nullptr) << "gone once its half second ran out";
  EXPECT_LE(box->messageDuration(), 0);
}

}  // namespace
}  // namespace worldtest
