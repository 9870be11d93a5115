// The navigator component on its worker thread, frame by frame on the engine: the answer comes
// back to the main thread, a newer target wins over one still being searched, and a target at
// map (0, 0) clears the route. No map is attached: map points are the ground's x and z.
#include <gtest/gtest.h>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "platform/navigator/GridGraph.h"
#include "platform/navigator/RoadNavigator.h"

namespace {

using engine::Vec3;

class RoadNavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetConsole(false);
    engine_ = std::make_unique<engine::Engine>();
    runner_ = std::make_unique<engine::HeadlessRunner>(*engine_);
    platform::GridGraphShape shape;
    shape.columns = shape.rows = 60;
    graph_ = std::make_shared<const platform::RoadGraph>(platform::MakeGridGraph(shape));
    nav_ = engine_->activeScene().CreateObject("Navigator")->AddComponent<platform::RoadNavigator>();
    nav_->SetGraph(graph_);
    ASSERT_TRUE(nav_->computesOnWorkerThread());
  }
  void TearDown() override {
    runner_.reset();
    engine_.reset();
  }
  // Frames until the route's far end is near `to`, or a simulated minute has gone.
  bool RunUntilRouteEndsNear(engine::Vec2 to) {
    for (int i = 0; i < 3600; ++i) {
      runner_->RunFrames(1);
      const auto& r = nav_->route();
      if (r.found && glm::length(r.points.back() - to) < 60) return true;
    }
    return false;
  }

  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::HeadlessRunner> runner_;
  std::shared_ptr<const platform::RoadGraph> graph_;
  platform::RoadNavigator* nav_ = nullptr;
};

// The simulated clock runs far faster than the wall's here, so rebuilds come every few real
// microseconds: a search under way must still get to answer.
TEST_F(RoadNavigatorTest, TheWorkersRouteReachesTheMainThreadAndTheLastTargetWins) {
  int changes = 0;
  nav_->onRouteChanged.Subscribe([&](const platform::Route&) { ++changes; });
  nav_->SetOrigin({10, 0, 10});
  nav_->SetTarget({5900, 0, 5900});
  runner_->RunFrames(1);
  nav_->RebuildRoute();
  nav_->SetTarget({300, 0, 5800});  // while the first may still be searched
  nav_->RebuildRoute();
  ASSERT_TRUE(RunUntilRouteEndsNear({300, 5800}));
  runner_->RunSeconds(1.5);  // later rebuilds keep to the newest target
  EXPECT_LT(glm::length(nav_->route().points.back() - engine::Vec2(300, 5800)), 60);
  EXPECT_GE(changes, 1);
  // The world point shown at map (0, 0) is no target: the route goes and stays gone.
  nav_->SetTarget({0, 0, 0});
  runner_->RunSeconds(1);
  EXPECT_FALSE(nav_->hasTarget());
  EXPECT_FALSE(nav_->route().found);
}

TEST_F(RoadNavigatorTest, AClearedRouteIgnoresAnAnswerStillOnItsWay) {
  nav_->SetOrigin({10, 0, 10});
  nav_->SetTarget({5900, 0, 5900});
  nav_->RebuildRoute();
  nav_->ClearRoute();  // asked for, then dropped before the answer came
  nav_->SetTarget({0, 0, 0});
  runner_->RunSeconds(1);
  EXPECT_FALSE(nav_->route().found);
}

TEST_F(RoadNavigatorTest, DestroyedMidSearchItJoinsItsWorker) {
  nav_->SetOrigin({10, 0, 10});
  nav_->SetTarget({2000, 0, 2000});
  nav_->RebuildRoute();
  engine::Destroy(&nav_->object());  // the worker is joined with the navigator, mid-search or not
  runner_->RunFrames(2);
  SUCCEED();
}

}  // namespace
