// The scripted visit to every event (assets/scripts/events.script) on a new player's profile:
// the tutorial, both race scenes from their destinations, the drag strip, the parking ladder and
// a speed camera; afterwards the profile holds what they paid and recorded.
#include "engine/backend/headless/ScriptRunner.h"
#include "game/ScriptHooks.h"
#include "tests/world/WorldFixture.h"

namespace worldtest {
namespace {

TEST_F(WorldTest, TheEventsVisitScriptPasses) {
  auto hooks = game::MakeScriptHooks();
  engine::ScriptRunner script(runner(), hooks.get());
  engine::ScriptResult r = script.RunFile(engine::Resources::AssetDir() + "/scripts/events.script");
  ASSERT_TRUE(r.ok) << "events.script:" << r.line << ": " << r.message;
  EXPECT_EQ(ProfileStore::ReadInt("tutorial_step_number"), 2);
  EXPECT_GT(ProfileStore::ReadInt("winter_best_lap"), 0);
  EXPECT_GT(ProfileStore::ReadInt("winter_best_time"), ProfileStore::ReadInt("winter_best_lap"));
  EXPECT_GT(ProfileStore::ReadFloat("mountain_best_time_atak"), 0.0f);
  EXPECT_EQ(ProfileStore::ReadInt("SpeedCameraLevel"), 1);
  // From 5000 before the drag strip: two parking levels and the camera at level 0.
  EXPECT_EQ(ProfileStore::ReadInt("money"), 5000 + 1000 + 1000 + 3000);
}

}  // namespace
}  // namespace worldtest
