#include <gtest/gtest.h>

#include <map>

#include "engine/backend/headless/ScriptRunner.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

class Scripts : public testsupport::EngineTest {
 protected:
  std::map<std::string, std::string> profile;
  std::vector<std::string> pressed;
  ScriptRunner MakeRunner() {
    ScriptHooks h;
    h.press = [this](Object& o, std::string* why) {
      if (o.name() == "Locked") {
        *why = "not interactable";
        return false;
      }
      pressed.push_back(o.name());
      return true;
    };
    h.readText = [](Object& o) -> std::optional<std::string> { return o.tag(); };
    h.setProfile = [this](const std::string& k, const std::string& kind, const std::string& v, std::string* err) {
      if (kind != "int" && kind != "text") {
        *err = "unknown kind " + kind;
        return false;
      }
      profile[k] = v;
      return true;
    };
    h.getProfile = [this](const std::string& k) -> std::optional<std::string> {
      auto it = profile.find(k);
      if (it == profile.end()) return std::nullopt;
      return it->second;
    };
    return ScriptRunner(runner(), h);
  }
};

TEST_F(Scripts, StepsRunInOrderAndExpectationsPass) {
  CreateObject("UpgradeStages speed");
  CreateObject("Label")->SetTag("Loading : 0%");
  CreateObject("Hidden")->SetActive(false);
  Log::Info("Joined Room");
  auto r = MakeRunner().RunText(R"(# a comment
set money int 10000
press "UpgradeStages speed"
wait 0.5
frames 3
key space
expect profile money 10000
expect text Label Loading : 0%
expect active Hidden false
expect scene Test
expect log Joined Room
)");
  EXPECT_TRUE(r.ok) << r.line << ": " << r.message;
  EXPECT_EQ(pressed, (std::vector<std::string>{"UpgradeStages speed"}));
}

TEST_F(Scripts, TheFirstFailureStopsTheRunWithItsLine) {
  CreateObject("Locked");
  struct Case {
    const char* script;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"set money int 5\nexpect profile money 6\nexpect profile money 5", 2, "expected '6', got '5'"},
      {"wait 0.1\npress Nobody", 2, "no active object 'Nobody'"},
      {"press Locked", 1, "not interactable"},
      {"expect scene Garage", 1, "active scene is 'Test'"},
      {"\n\nfly away", 3, "unknown step 'fly'"},
      {"expect profile nothing 1", 1, "absent"},
      {"set a color 1,2,3", 1, "unknown kind"},
      {"press \"unclosed", 1, "unclosed quote"},
  };
  for (const auto& c : cases) {
    auto r = MakeRunner().RunText(c.script);
    EXPECT_FALSE(r.ok) << c.script;
    EXPECT_EQ(r.line, c.line) << c.script;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << c.script << " said: " << r.message;
  }
}

}  // namespace
