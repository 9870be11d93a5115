// The city's traffic over ten minutes: the real city, its lanes and crossing signals, thirty cars
// round a player parked in a lane. A pile-up is a car that stands for good, or traffic that
// stops flowing; neither may happen. Nor may the traffic shove the parked player along the
// street. About a minute and a half of CPU under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Time.h"
#include "platform/traffic/TrafficSystem.h"
#include "tests/world/WorldFixture.h"

namespace worldtest {
namespace {

TEST_F(WorldTest, CityTrafficKeepsFlowingThroughTheCrossingsForTenMinutes) {
  ReturningPlayer();
  OpenCity();
  auto* traffic = engine::Find("Traffic")->GetComponent<platform::TrafficSystem>();
  ASSERT_TRUE(traffic->running());
  ASSERT_EQ(traffic->cars().size(), 30u);
  ASSERT_GE(traffic->crossings().size(), 200u) << "signals at the city's crossings";

  // Physics steps of 0.04 s, five a frame: the cars still drive and brake as they do at 0.02 s,
  // and ten minutes cost a quarter of the steps and a twelfth of the frames.
  const double frame = 0.2;
  engine::Time::SetFixedDeltaTime(0.04f);
  auto run = [&](double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += frame) {
      backend().Advance(frame);
      engine().Frame(frame);
    }
  };
  run(20);  // under way
  engine::Object* player = traffic->playerTransform.Get();
  ASSERT_NE(player, nullptr);
  const engine::Vec3 parked = player->transform().position();
  const engine::Vec3 facing = player->transform().forward();

  // Each second: how long each car has stood (below 1 km/h) without a break, reset when it is
  // moved away (a jump of more than 30 m); how many stand; how many signals are green.
  std::map<const platform::TrafficCar*, double> standing;
  std::map<const platform::TrafficCar*, engine::Vec3> last;
  double longest = 0, worstShare = 1, shareSum = 0;
  int samples = 0, sawGreen = 0;
  const int startMoves = traffic->stuckMoves();
  for (int second = 0; second < 600; ++second) {
    run(1);
    int active = 0, moving = 0;
    for (auto& r : traffic->cars()) {
      const platform::TrafficCar* c = r.Get();
      ASSERT_NE(c, nullptr);
      if (!c->object().activeSelf()) continue;
      ++active;
      const engine::Vec3 p = c->transform().position();
      const bool jumped = last.count(c) && glm::length(p - last[c]) > 30;
      last[c] = p;
      if (std::abs(c->speedKmh) < 1 && !jumped) {
        standing[c] += 1;
      } else {
        standing[c] = 0;
        ++moving;
      }
      longest = std::max(longest, standing[c]);
      EXPECT_GT(c->transform().up().y, 0.5f) << c->object().name() << " on its side at " << second << " s";
    }
    for (auto& x : traffic->crossings()) sawGreen += x->green() >= 0 ? 1 : 0;
    ASSERT_GT(active, 20) << "cars parked for want of a free lane";
    const double share = double(moving) / double(active);
    // The share moving over a running half minute: a red phase stops many at once for a while.
    shareSum += share;
    ++samples;
    if (samples == 30) {
      worstShare = std::min(worstShare, shareSum / samples);
      shareSum = 0;
      samples = 0;
    }
  }
  const int moves = traffic->stuckMoves() - startMoves;
  RecordProperty("longest_standing_s", int(longest));
  RecordProperty("worst_moving_share_pct", int(worstShare * 100));
  RecordProperty("stuck_moves", moves);
  EXPECT_LT(longest, 90) << "a car stood for a minute and a half: a queue that does not clear";
  EXPECT_GT(worstShare, 0.5) << "traffic stopped flowing";
  EXPECT_LT(moves, 60) << "cars cleared away as stuck instead of driving on";
  EXPECT_GT(sawGreen, 0);
  // The parked player stands where he stopped, facing the way he faced: traffic goes round
  // him, and a car at rest with no pedal down stands on its brakes.
  const float moved = glm::length(player->transform().position() - parked);
  const float turned = glm::degrees(std::acos(std::clamp(glm::dot(player->transform().forward(), facing), -1.0f, 1.0f)));
  RecordProperty("player_moved_cm", int(moved * 100));
  EXPECT_LT(moved, 0.5f) << "traffic shoved the parked player along the street";
  EXPECT_LT(turned, 2.0f) << "traffic swung the parked player round";
}

}  // namespace
}  // namespace worldtest
