// The drive executable end to end: exit codes, headless runs and scripted play.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

struct Outcome {
  int code;
  std::string out;
};

// Runs drive headless with a profile of its own; arguments are fixed texts of this file.
Outcome Drive(const std::string& args) {
  std::string dir = testsupport::TempDir();
  std::string cmd = std::string(DRIVE_BINARY_DIR) + "/apps/drive --profile " + dir + "/p.db " + args + " > " + dir +
                    "/out.txt 2>&1";
  int status = std::system(cmd.c_str());
  std::ifstream in(dir + "/out.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ss.str()};
}

TEST(DriveApp, ExitCodes) {
  struct Case {
    const char* args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"--headless --seconds 2", 0, "headless run ended in scene 'Entry'"},
      {"--headless --frames 5 --scene EngineDemo", 0, "scene 'EngineDemo' after 5 frames"},
      {"--bogus", 2, "--bogus"},
      {"--headless --seconds -1", 2, "--seconds"},
      // huge and not-finite numbers are refused, not turned into a frame count
      {"--headless --seconds 4e7", 2, "--seconds: seconds are a number from 0 to 86400, got '4e7'"},
      {"--headless --seconds nan", 2, "got 'nan'"},
      {"--headless --seconds inf", 2, "got 'inf'"},
      {"--headless --frames 2.7", 2, "--frames: frames are a whole number"},
      {"--headless --frames 99999999999999999999", 2, "--frames"},
      {"--headless --frames many", 2, "--frames"},
      {"--headless --scene Nowhere", 2, "no scene named 'Nowhere'"},
      {"--script /no/such/file", 2, "--script"},
  };
  for (const auto& c : cases) {
    Outcome r = Drive(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(DriveApp, ScriptsPassOrReportTheirFailingLine) {
  Outcome ok = Drive("--script " + testsupport::Fixture("scripts/entry.script"));
  EXPECT_EQ(ok.code, 0) << ok.out;
  Outcome bad = Drive("--script " + testsupport::Fixture("scripts/fails_on_line_3.script"));
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.out.find("fails_on_line_3.script:3: active scene is 'Entry', expected 'Garage'"), std::string::npos) << bad.out;
  // A NUL is named in full, not where the message would have been cut.
  Outcome nul = Drive("--script " + testsupport::Fixture("scripts/nul_on_line_3.script"));
  EXPECT_EQ(nul.code, 1);
  EXPECT_NE(nul.out.find("nul_on_line_3.script:3: NUL byte in column 20\n"), std::string::npos) << nul.out;
}

TEST(DriveApp, ProfileSurvivesRestarts) {
  std::string dir = testsupport::TempDir();
  std::string drive = std::string(DRIVE_BINARY_DIR) + "/apps/drive --profile " + dir + "/p.db";
  ASSERT_EQ(std::system((drive + " --headless --seconds 0.5 > /dev/null 2>&1").c_str()), 0);
  std::string out = dir + "/dump.txt";
  ASSERT_EQ(std::system((drive + " profile get tutorial_ended > " + out).c_str()), 0);
  std::ifstream in(out);
  std::string value;
  std::getline(in, value);
  EXPECT_EQ(value, "1") << "the entry scene's marker is in the file after the run";
}

}  // namespace
