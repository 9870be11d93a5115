// The drive executable end to end: exit codes, headless runs and scripted play.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct Outcome {
  int code;
  std::string out;
};

// Runs drive headless with a profile of its own (unless args name one); arguments are fixed
// texts of this file. env goes before the command, for the shell.
Outcome Drive(const std::string& args, const std::string& env = "") {
  std::string dir = testsupport::TempDir();
  std::string profile = args.find("--profile") == std::string::npos ? " --profile " + dir + "/p.db " : " ";
  std::string cmd = env + " " + std::string(DRIVE_BINARY_DIR) + "/apps/drive" + profile + args + " > " + dir +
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
      {"--headless --frames 1 --ads /no/such/file", 2, "--ads"},
      // one number parser for the command line and the script steps
      {"--headless --seconds 0x10", 2, "got '0x10'"},
      {"--headless --seconds ' 5'", 2, "got ' 5'"},
      {"--headless --frames 1e3", 0, "after 1000 frames"},
      // inputs that never end or never come are refused before they are read
      {"--script /dev/zero", 2, "/dev/zero is not a regular file"},
      {"--headless --frames 1 --ads /dev/zero", 2, "/dev/zero is not a regular file"},
      {"--script /proc/self/mem", 1, "cannot read script /proc/self/mem"},
      // a profile is a file
      {"--headless --frames 1 --profile :memory:", 2, "not a profile file"},
      {"--headless --frames 1 --profile ''", 2, "not a profile file"},
  };
  for (const auto& c : cases) {
    Outcome r = Drive(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(DriveApp, ADamagedInstallStopsTheStartWithCode2) {
  Outcome noAssets = Drive("--headless --frames 1", "DRIVE_ASSETS=/nonexistent");
  EXPECT_EQ(noAssets.code, 2) << noAssets.out;
  EXPECT_NE(noAssets.out.find("the assets folder /nonexistent is missing"), std::string::npos) << noAssets.out;

  // The entry scene is there but cannot be built.
  std::string assets = testsupport::TempDir() + "/assets";
  std::filesystem::create_directories(assets + "/scenes");
  std::ofstream(assets + "/scenes/Entry.json")
      << R"({"name": "Entry", "buildIndex": 0, "objects": [{"name": "Box", "components": [{"type": "NoSuchThing"}]}]})";
  Outcome broken = Drive("--headless --frames 1", "DRIVE_ASSETS=" + assets);
  EXPECT_EQ(broken.code, 2) << broken.out;
  EXPECT_NE(broken.out.find("the scene 'Entry' could not be built"), std::string::npos) << broken.out;
  EXPECT_NE(broken.out.find("NoSuchThing"), std::string::npos) << "the error line says why";
}

TEST(DriveApp, AFifoAsAScriptIsRefusedWithoutWaiting) {
  std::string fifo = testsupport::TempDir() + "/script.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Outcome r = Drive("--script " + fifo);  // a wait would hang here until the test's timeout
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("is not a regular file"), std::string::npos) << r.out;
}

TEST(DriveApp, AdSettingsAreLaidOverTheAssetsOnesOrStopTheStart) {
  Outcome ok = Drive("--headless --frames 1 --ads " + testsupport::Fixture("ads/no_interstitials.json"));
  EXPECT_EQ(ok.code, 0) << ok.out;
  Outcome bad = Drive("--headless --frames 1 --ads " + testsupport::Fixture("ads/bad_fill.json"));
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.out.find("kinds.banner.fill must be a number from 0"), std::string::npos) << bad.out;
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

// The headless demo that scripts/play runs without a display: a bot's whole visit on a new
// profile, one line a stage, then what it earned and spent.
TEST(DriveApp, TheDemoPlaysAWholeVisitOneLineAStage) {
  Outcome demo = Drive("--demo");
  ASSERT_EQ(demo.code, 0) << demo.out;
  std::vector<std::string> stages;
  std::istringstream lines(demo.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("stage ", 0) == 0) stages.push_back(line);
    EXPECT_EQ(line.find("  ads all fill 0"), std::string::npos) << "the demo echoes no steps";
  }
  ASSERT_EQ(stages.size(), 7u) << demo.out;
  EXPECT_EQ(stages[0], "stage 1: the entry scene has opened the garage (money 10000)");
  for (const char* what : {"stage 2: the garage", "stage 4: the drag race", "stage 5: a parking level",
                           "stage 6: a speed camera", "stage 7: the garage: bought the next car"})
    EXPECT_NE(demo.out.find(what), std::string::npos) << what;
  EXPECT_NE(demo.out.find("summary: 7 stages; money 10000 -> "), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("demo passed"), std::string::npos);
  // It never plays on a profile that exists, nor takes a script of its own.
  std::string dir = testsupport::TempDir();
  std::ofstream(dir + "/mine.db") << "";
  Outcome mine = Drive("--demo --profile " + dir + "/mine.db");
  EXPECT_EQ(mine.code, 2);
  EXPECT_NE(mine.out.find("--demo plays on a new profile"), std::string::npos) << mine.out;
  EXPECT_EQ(Drive("--demo --script " + testsupport::Fixture("scripts/entry.script")).code, 2);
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
