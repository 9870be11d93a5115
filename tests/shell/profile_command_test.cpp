// `drive profile`: dump, get and set against a real profile file.
#include <filesystem>
#include <sstream>

#include "apps/drive/ProfileCommand.h"
#include "engine/core/Log.h"
#include "tests/support/TestSupport.h"

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

class ProfileCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
    path = testsupport::TempDir() + "/profile.db";
  }
  Outcome Do(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = RunProfileCommand(args, path, out, err);
    return {code, out.str(), err.str()};
  }
  std::string path;
};

TEST_F(ProfileCommand, SetThenDumpAndGet) {
  for (auto args : std::vector<std::vector<std::string>>{
           {"set", "money", "int", "10000"},
           {"set", "km", "float", "12.5"},
           {"set", "PlayerName", "text", "Ada\tLovelace"},
           {"set", "pait_car_0", "color", "1,0,0,1"},
           {"set", "money", "int", "-3"},
       }) {
    Outcome r = Do(args);
    EXPECT_EQ(r.code, 0) << r.err;
  }
  Outcome dump = Do({"dump"});
  EXPECT_EQ(dump.code, 0);
  EXPECT_EQ(dump.out,
            "PlayerName\ttext\tAda\\tLovelace\n"
            "km\tfloat\t12.5\n"
            "money\tint\t-3\n"
            "pait_car_0\ttext\tAAAAgD8AAAAAAAAAAAAAgD8=\n");

  Outcome get = Do({"profile", "get", "km"});
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "12.5\n");

  Outcome missing = Do({"get", "winter_best_lap"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("winter_best_lap"), std::string::npos);
  EXPECT_EQ(missing.out, "");
}

TEST_F(ProfileCommand, BadInputIsRefusedAndLeavesTheProfileAlone) {
  ASSERT_EQ(Do({"set", "money", "int", "5"}).code, 0);
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate"},
      {"dump", "extra"},
      {"get"},
      {"set", "money", "int"},
      {"set", "money", "integer", "5"},
      {"set", "money", "int", "5x"},
      {"set", "money", "int", "4294967296"},
      {"set", "money", "int", ""},
      {"set", "km", "float", "nan"},
      {"set", "km", "float", "1e99"},
      {"set", "pait_car_0", "color", "1,0,0"},
      {"set", "pait_car_0", "color", "1,0,0,1,1"},
      {"set", "pait_car_0", "color", "1,,0,1"},
      {"set", "", "int", "1"},
      {"set", "bad\nkey", "int", "1"},
      {"set", "money", "float", "1.5"},  // a key keeps its kind
  };
  for (auto& args : bad) {
    std::string joined;
    for (auto& a : args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    Outcome r = Do(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Do({"dump"}).out, "money\tint\t5\n");
}

}  // namespace
