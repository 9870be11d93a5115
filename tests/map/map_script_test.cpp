// The map demo scene played by a script, on the whole game as the executable registers it: the
// route search on its worker thread, the keys, the wheel and a drag through the pointer events.
#include <gtest/gtest.h>

#include "engine/backend/headless/ScriptRunner.h"
#include "engine/core/Log.h"
#include "game/ScriptHooks.h"
#include "tests/support/TestSupport.h"

namespace {

class MapScriptTest : public testsupport::GameTest {};

TEST_F(MapScriptTest, TheDemoPlaysThroughBothViews) {
  auto hooks = game::MakeScriptHooks();
  engine::ScriptRunner script(runner(), hooks.get());
  const engine::ScriptResult r = script.RunFile(testsupport::Fixture("scripts/map_demo.script"));
  EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message;
  EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error, ""), 0u);
}

TEST_F(MapScriptTest, ScrollWantsANumberOfNotches) {
  auto hooks = game::MakeScriptHooks();
  engine::ScriptRunner script(runner(), hooks.get());
  for (const char* bad : {"scroll up", "scroll 5000", "scroll nan"}) {
    const engine::ScriptResult r = script.RunText(bad);
    EXPECT_FALSE(r.ok) << bad;
    EXPECT_NE(r.message.find("notches"), std::string::npos) << r.message;
  }
}

}  // namespace
