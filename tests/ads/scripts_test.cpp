// Scripted sessions of the game from its start-up (the entry scene, its ad manager and ad start)
// into the garage, its test drive and the city: no ad ever, every ad at once, ads that fail now
// and then; and the ads steps' own errors.
#include <gtest/gtest.h>

#include "engine/backend/headless/ScriptRunner.h"
#include "engine/core/SqlitePreferences.h"
#include "game/ScriptHooks.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

class AdScriptTest : public testsupport::GameTest {
 protected:
  // A profile on disk, as the executable has, so that scripts read values with their kinds.
  void StartEntry() {
    auto store = std::make_unique<SqlitePreferences>(testsupport::TempDir() + "/profile.db");
    prefs_ = store.get();
    engine().SetPreferences(std::move(store));
    SceneManager::LoadScene("Entry");
  }
  void TearDown() override {
    GameTest::TearDown();
    prefs_ = nullptr;
  }
  SqlitePreferences* prefs_ = nullptr;  // owned by the engine

  ScriptResult Run(const std::string& text) {
    ScriptRunner script(runner(), hooks_.get());
    return script.RunText(text);
  }
  std::unique_ptr<ScriptHooks> hooks_ = game::MakeScriptHooks();
};

TEST_F(AdScriptTest, SessionsPlayThroughWhateverTheAdsDo) {
  for (const char* name : {"ads_never_load", "ads_all_at_once", "ads_flaky"}) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    StartEntry();
    ScriptRunner script(runner(), hooks_.get());
    ScriptResult r = script.RunFile(testsupport::Fixture(std::string("scripts/") + name + ".script"));
    EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message;
    EXPECT_EQ(Log::Count(LogLevel::Error, ""), 0u);
  }
}

TEST_F(AdScriptTest, AdsStepsSayWhatIsWrong) {
  SceneManager::LoadScene("Entry");
  struct Case {
    const char* script;
    const char* says;
  };
  for (Case c : {Case{"ads popup fill 1", "unknown kind of ad 'popup'"}, Case{"ads banner fill x", "needs a number, got 'x'"},
                 Case{"ads banner fill 2", "fill is a share from 0 to 1"}, Case{"ads banner speed 2", "ads takes KIND fill|fail|latency|showfail VALUE"},
                 Case{"ads banner fill", "ads takes KIND"}, Case{"ad close", "no ad on screen to close"},
                 Case{"ad watch", "no rewarded ad on screen to watch"}, Case{"ad skip", "unknown step 'ad skip'"},
                 Case{"expect ad banner showing", "banner ad: expected showing, but it is none"},
                 Case{"expect ad popup none", "unknown kind of ad 'popup'"}, Case{"expect ad banner", "expect ad takes KIND showing|loaded|none"},
                 Case{"ads all latency 0\nwait 2.8\nexpect ad interstitial none", "interstitial ad: expected none, but it is loaded"}}) {
    SCOPED_TRACE(c.script);
    ScriptResult r = Run(c.script);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
  }
}

}  // namespace
