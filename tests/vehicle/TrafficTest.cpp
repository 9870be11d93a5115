// AI traffic on a road graph: keeping to lanes, queueing behind what is ahead, moving cars that
// fell behind to a free spot out of the player's sight.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "platform/traffic/TrafficSystem.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicletest {
namespace {

using platform::TrafficCar;
using platform::TrafficNode;
using platform::TrafficSystem;

class TrafficTest : public VehicleTest {
 protected:
  TrafficSystem* system = nullptr;
  engine::Object* player = nullptr;
  std::vector<TrafficNode*> laneA;  // clockwise seen from above, the outer lane
  // A square loop of side 2 × half with a lane each way, nodes every 20 m.
  void Road(float half = 100) {
    Ground();
    auto* root = scene().CreateObject("Traffic");
    system = root->AddComponent<TrafficSystem>();
    std::vector<Vec3> line;
    Vec3 corners[4] = {{-half, 0, half}, {half, 0, half}, {half, 0, -half}, {-half, 0, -half}};
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < int(half * 2 / 20); ++k) line.push_back(corners[c] + (corners[(c + 1) % 4] - corners[c]) * (float(k) * 20 / (half * 2)));
    for (size_t i = 0; i < line.size(); ++i) {
      Vec3 dir = glm::normalize(line[(i + 1) % line.size()] - line[i]);
      Vec3 right = glm::cross(engine::kUp, dir);
      auto* a = scene().CreateObject("A" + std::to_string(i), root);
      a->transform().SetPosition(line[i] + right * 3.0f);
      laneA.push_back(a->AddComponent<TrafficNode>());
      auto* b = scene().CreateObject("B" + std::to_string(i), root);
      b->transform().SetPosition(line[i] - right * 3.0f);
      laneB.push_back(b->AddComponent<TrafficNode>());
    }
    for (size_t i = 0; i < line.size(); ++i) {
      laneA[i]->next = {laneA[(i + 1) % line.size()]};
      laneB[i]->next = {laneB[(i + line.size() - 1) % line.size()]};
    }
    player = scene().CreateObject("Player Car");
    player->transform().SetPosition({-100, 0, 0});
    system->SetPlayerTransform(player);
  }
  std::vector<TrafficNode*> laneB;
  // How far a car is from the nearest lane's centre line.
  float OffLane(TrafficCar& c) const {
    Vec3 p = c.transform().position();
    p.y = 0;
    float best = 1e9f;
    for (const auto* lane : {&laneA, &laneB})
      for (size_t i = 0; i < lane->size(); ++i) {
        Vec3 a = (*lane)[i]->transform().position(), b = (*lane)[(i + 1) % lane->size()]->transform().position();
        a.y = b.y = 0;
        float t = std::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
        best = std::min(best, glm::length(p - (a + (b - a) * t)));
      }
    return best;
  }
};

TEST_F(TrafficTest, CarsDriveAroundThePlayerInTheirLanes) {
  Road();
  system->carCount = 8;
  system->StartTraffic();
  ASSERT_EQ(system->cars().size(), 8u);
  for (auto& c : system->cars()) EXPECT_LE(glm::length(c->transform().position() - player->transform().position()), system->spawnMaxDistance + 1);
  RunSeconds(4);
  float worst = 0, speedSum = 0;
  std::vector<Vec3> before;
  for (auto& c : system->cars()) before.push_back(c->transform().position());
  for (int i = 0; i < 10; ++i) {
    RunSeconds(1);
    for (auto& c : system->cars()) {
      worst = std::max(worst, OffLane(*c));
      speedSum += c->speedKmh;
      EXPECT_GT(c->transform().up().y, 0.9f);
    }
  }
  EXPECT_LT(worst, 2.0f) << "kept to the lane, corners included";
  EXPECT_GT(speedSum / (10 * 8), 25) << "and kept moving";
  for (size_t i = 0; i < before.size(); ++i) EXPECT_GT(glm::length(system->cars()[i]->transform().position() - before[i]), 60);
}

TEST_F(TrafficTest, ACarQueuesBehindWhatStandsInItsLane) {
  Road();
  system->carCount = 2;
  system->holdBeforePassing = 1000;  // queueing only, here
  system->StartTraffic();
  // The player parks on lane A at node 5; both cars come up behind him on the same lane.
  player->transform().SetPosition(laneA[5]->transform().position());
  system->cars()[0]->PlaceOn(*laneA[1], *laneA[2], 40);
  system->cars()[1]->PlaceOn(*laneA[38], *laneA[39], 40);
  RunSeconds(25);
  const Vec3 stop = player->transform().position();
  float first = glm::length(system->cars()[0]->transform().position() - stop);
  float second = glm::length(system->cars()[1]->transform().position() - stop);
  EXPECT_LT(std::abs(system->cars()[0]->speedKmh), 1);
  EXPECT_LT(std::abs(system->cars()[1]->speedKmh), 1);
  EXPECT_GT(first, 4.5f + 3) << "stopped short of the player";
  EXPECT_LT(first, 20);
  EXPECT_GT(second - first, 4.5f + 3) << "and the second short of the first";
  EXPECT_LT(second - first, 20);
  // The player drives off: the queue moves again.
  player->transform().SetPosition({0, -100, 0});
  RunSeconds(5);
  EXPECT_GT(system->cars()[0]->speedKmh, 15);
  EXPECT_GT(system->cars()[1]->speedKmh, 15);
}

// A player parked in the lane holds a car only for a while: it goes round him (out of view it
// may be moved to a free lane instead); nobody waits behind him for good, and going round him
// it keeps a car's width and more from him, also when he stands half out of the lane.
struct HeldCase {
  const char* name;
  bool inView;
  float aside;  // metres the player stands left of the lane's line
};
class HeldTest : public TrafficTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldTest, ACarHeldBehindAParkedPlayerGetsPastOrIsMovedAway) {
  Road();
  system->carCount = 1;
  system->StartTraffic();
  const Vec3 along = glm::normalize(laneA[6]->transform().position() - laneA[5]->transform().position());
  const Vec3 right = glm::cross(engine::kUp, along);
  player->transform().SetPosition(laneA[5]->transform().position() - right * GetParam().aside);
  if (GetParam().inView) {
    auto* cam = scene().CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    cam->transform().SetPosition(laneA[2]->transform().position() + Vec3(-30, 25, 0));
    cam->transform().LookAt(laneA[4]->transform().position());
  }
  TrafficCar& car = *system->cars()[0];
  car.PlaceOn(*laneA[2], *laneA[3], 30);
  const Vec3 stop = player->transform().position();
  RunSeconds(5);
  EXPECT_LT(glm::length(car.transform().position() - stop), 20) << "it came up behind him";
  bool passed = false;
  float closest = 1e9f;  // across, while the two overlap lengthwise
  for (int i = 0; i < 60 * 20 && !passed; ++i) {
    RunFrames(1);
    Vec3 d = engine::Flat(car.transform().position() - stop);
    if (std::abs(glm::dot(d, along)) < 4.5f) closest = std::min(closest, std::abs(glm::dot(d, right)));
    passed = glm::length(d) > 25 || glm::dot(d, along) > 8;
  }
  EXPECT_TRUE(passed) << "still held behind the player";
  EXPECT_GT(closest, 2.5f) << "brushed past him";
  EXPECT_GT(car.transform().up().y, 0.9f);
  if (GetParam().inView) {
    EXPECT_GT(glm::dot(car.transform().position() - stop, laneA[6]->transform().position() - stop), 0) << "went round him";
  }
}

INSTANTIATE_TEST_SUITE_P(Held, HeldTest,
                         ::testing::Values(HeldCase{"InView", true, 0}, HeldCase{"OutOfView", false, 0},
                                           HeldCase{"HalfOutOfTheLane", true, 1.75f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Out of a crossing into a street, a car that turns at speed sees what stands just past the
// corner before its nose points at it: it stops short instead of running into it.
TEST_F(TrafficTest, ACarTurningIntoAStreetStopsShortOfWhatStandsPastTheCorner) {
  Ground();
  auto* root = scene().CreateObject("Traffic");
  system = root->AddComponent<TrafficSystem>();
  player = scene().CreateObject("Player Car");
  system->SetPlayerTransform(player);
  system->holdBeforePassing = 1000;  // stopping only, here
  std::vector<TrafficNode*> lane;
  // North to the crossing, across its box on a slant, then east along the street.
  for (const Vec3& p : {Vec3(0, 0, -120), Vec3(0, 0, -8), Vec3(8, 0, 4), Vec3(20, 0, 8), Vec3(200, 0, 8)}) {
    auto* o = scene().CreateObject("Lane", root);
    o->transform().SetPosition(p);
    lane.push_back(o->AddComponent<TrafficNode>());
    if (lane.size() > 1) lane[lane.size() - 2]->next = {lane.back()};
  }
  player->transform().SetPosition({30, 0, 8});  // 10 m into the street
  system->carCount = 1;
  system->StartTraffic();
  TrafficCar& car = *system->cars()[0];
  car.PlaceOn(*lane[0], *lane[1], 50);
  float closest = 1e9f;
  for (int i = 0; i < 60 * 25; ++i) {
    RunFrames(1);
    closest = std::min(closest, glm::length(engine::Flat(car.transform().position() - player->transform().position())));
  }
  EXPECT_GT(closest, 4.5f + 1.5f) << "ran into him";
  EXPECT_LT(closest, 4.5f + system->followGap + 4) << "came up behind him";
  EXPECT_LT(std::abs(car.speedKmh), 1);
}

TEST_F(TrafficTest, RespawnsNeverLandInALaneThatIsBlockedAhead) {
  Road();
  system->carCount = 12;
  system->spawnMinDistance = 0;
  system->spawnMaxDistance = 400;
  // The player parks in lane A; respawn the cars again and again.
  player->transform().SetPosition(laneA[5]->transform().position());
  system->StartTraffic();
  RunFrames(1);
  const Vec3 stop = player->transform().position();
  const Vec3 along = glm::normalize(laneA[6]->transform().position() - laneA[5]->transform().position());
  for (int round = 0; round < 20; ++round) {
    for (auto& c : system->cars()) {
      c->object().SetActive(false);
    }
    RunSeconds(0.6);  // the system's tidy-up puts them back
    for (auto& c : system->cars()) {
      if (!c->object().activeSelf()) continue;
      Vec3 d = c->transform().position() - stop;
      d.y = 0;
      float behind = -glm::dot(d, along), side = glm::length(d + along * behind);
      EXPECT_FALSE(behind > 0 && behind < 30 && side < 2.5f) << "spawned " << behind << " m behind the parked player";
      EXPECT_GT(glm::length(d), 13.0f);
    }
  }
}

TEST_F(TrafficTest, ACarLeftFarBehindComesBackOutOfSight) {
  Road(200);
  system->carCount = 1;
  system->spawnMaxDistance = 150;
  system->despawnDistance = 180;
  auto* cam = scene().CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  cam->transform().SetPosition(player->transform().position() + Vec3(0, 3, -8));  // looking along +z
  system->StartTraffic();
  TrafficCar& car = *system->cars()[0];
  car.PlaceOn(*laneA[30], *laneA[31], 0);  // the far side of the loop
  ASSERT_GT(glm::length(car.transform().position() - player->transform().position()), 180);
  RunSeconds(1);
  Vec3 now = car.transform().position();
  float d = glm::length(now - player->transform().position());
  EXPECT_GE(d, system->spawnMinDistance);
  EXPECT_LE(d, 150);
  engine::Bounds b{now - Vec3(2.5f), now + Vec3(2.5f)};
  EXPECT_FALSE(cam->GetComponent<engine::Camera>()->IsVisible(b)) << "not popping up in view";
}

// Two roads cross; a car on each comes to the crossing at the same moment. The signals let one
// through while the other waits at its stop line, then the other: never both in the box.
TEST_F(TrafficTest, CarsTakeTurnsAtACrossingWaitingAtTheStopLine) {
  Ground();
  auto* root = scene().CreateObject("Traffic");
  system = root->AddComponent<TrafficSystem>();
  player = scene().CreateObject("Player Car");
  player->transform().SetPosition({-60, 0, 60});  // beside the roads, in no lane
  system->SetPlayerTransform(player);
  auto lane = [&](std::initializer_list<Vec3> points) {
    std::vector<TrafficNode*> out;
    for (const Vec3& p : points) {
      auto* o = scene().CreateObject("Lane", root);
      o->transform().SetPosition(p);
      out.push_back(o->AddComponent<TrafficNode>());
      if (out.size() > 1) out[out.size() - 2]->next = {out.back()};
    }
    return out;
  };
  // Eastbound on the right-hand side (z = -3), northbound likewise (x = 3); stop lines 14 m out.
  auto east = lane({{-150, 0, -3}, {-14, 0, -3}, {12, 0, -3}, {150, 0, -3}});
  auto north = lane({{3, 0, -150}, {3, 0, -14}, {3, 0, 12}, {3, 0, 150}});
  auto* signals = scene().CreateObject("Crossing Signals", root)->AddComponent<platform::TrafficCrossing>();
  signals->approaches = {east[1], north[1]};
  signals->radius = 9;
  system->carCount = 2;
  system->StartTraffic();
  ASSERT_EQ(system->crossings().size(), 1u);
  TrafficCar& a = *system->cars()[0];
  TrafficCar& b = *system->cars()[1];
  a.PlaceOn(*east[0], *east[1], 40);
  b.PlaceOn(*north[0], *north[1], 40);
  bool bothInBox = false, oneWaited = false;
  float waitedAt = 0;
  for (int i = 0; i < 60 * 30; ++i) {
    RunFrames(1);
    const Vec3 pa = a.transform().position(), pb = b.transform().position();
    const bool aIn = glm::length(engine::Flat(pa)) < 9, bIn = glm::length(engine::Flat(pb)) < 9;
    bothInBox = bothInBox || (aIn && bIn);
    for (auto* c : {&a, &b})
      if (std::abs(c->speedKmh) < 1 && c->queued()) {
        oneWaited = true;
        waitedAt = std::max(std::abs(c->transform().position().x), std::abs(c->transform().position().z));
      }
  }
  EXPECT_FALSE(bothInBox) << "two cars crossed the box at once";
  EXPECT_TRUE(oneWaited) << "one of them waited its turn";
  EXPECT_NEAR(waitedAt, 14, 1.5) << "at its stop line";
  EXPECT_GT(a.transform().position().x, 30) << "and both got through";
  EXPECT_GT(b.transform().position().z, 30);
}

}  // namespace
}  // namespace vehicletest
