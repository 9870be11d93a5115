// Counts a designer sets that size memory or a frame's work are bounded: a scene file asking for
// more is refused with one error line naming the file, the object and the field, and the game
// goes on in the scene it was in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::Log;
using engine::LogLevel;
using engine::SceneManager;

class DesignerBounds : public testsupport::GameTest {
 protected:
  void Register() override {
    GameTest::Register();
    file = testsupport::TempDir() + "/bounds.json";
    SceneManager::RegisterFile("Bounds", testsupport::UnusedBuildIndex(), file);
  }
  std::string file;
};

TEST_F(DesignerBounds, TrafficCarsPastTheBoundAreRefusedWithOneLine) {
  struct Case {
    const char* fields;
    bool loads;
  };
  const Case cases[] = {
      {R"({"carCount": 1000, "startOnAwake": false})", true},
      {R"({"carCount": 2000000})", false},
      {R"({"carCount": -1})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::ofstream(file, std::ios::trunc) << R"({"name": "Bounds", "objects": [{"name": "Traffic", "components": [{"type": "TrafficSystem", "fields": )"
                                         << c.fields << "}]}]}";
    Log::ClearCapture();
    const std::string before = SceneManager::activeName();
    SceneManager::LoadScene("Bounds");
    RunFrames(1);
    if (c.loads) {
      EXPECT_EQ(SceneManager::activeName(), "Bounds");
      SceneManager::LoadScene(before);
      RunFrames(1);
      continue;
    }
    EXPECT_EQ(SceneManager::activeName(), before);
    ASSERT_EQ(Log::Count(LogLevel::Error, ""), 1u);
    for (const char* m : {"bounds.json", "'Traffic'", "'carCount'", "from 0 to 1000"})
      EXPECT_TRUE(Log::Contains(LogLevel::Error, m)) << m;
  }
}

}  // namespace
