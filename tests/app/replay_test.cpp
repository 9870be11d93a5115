// drive --record and --replay: a scripted drive plays again to the same end, a record that was
// tampered with is caught, and a damaged file is refused before anything starts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Replay.h"
#include "tests/support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

struct Outcome {
  int code;
  std::string out;
};

// Arguments reach the shell unquoted, so a space splits them. The state folder is redirected to a
// temporary one, which keeps the run's files out of the user's own. Standard error joins standard
// output, so refusals can be searched for in the same text.
Outcome Shell(const std::string& args) {
  std::string out = testsupport::TempDir() + "/out.txt";
  std::string cmd = "XDG_STATE_HOME=" + testsupport::TempDir() + " " + std::string(DRIVE_BINARY_DIR) + "/apps/drive " +
                    args + " > " + out + " 2>&1";
  int status = std::system(cmd.c_str());
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  // WEXITSTATUS has a meaning only after a normal exit; any other ending becomes -1, which matches
  // none of the codes expected here.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ss.str()};
}

std::string Bytes(const std::string& path) {
  // Binary mode keeps the bytes untranslated, so offsets into the string are offsets into the
  // file.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One recorded drive for the whole suite: the slow part.
class Replay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Set before the recording runs, because recordPath() dereferences it.
    dir_ = new std::string(testsupport::TempDir());
    Outcome r = Shell("--scene DrivingRange --profile " + *dir_ + "/a.db --record " + *dir_ + "/run.rec --script " +
                      testsupport::Fixture("replay/drive.script"));
    ASSERT_EQ(r.code, 0) << r.out;
  }
  static std::string* dir_;
  std::string recordPath() const { return *dir_ + "/run.rec"; }
  // The suite's record with every frame changed by `change`, written through the real writer.
  template <class F>
  std::string Rewritten(const std::string& name, F change) const {
    // A function that returns a value cannot use ASSERT, so failures are noted with EXPECT and the
    // guard below returns before anything null is dereferenced. The path then comes back without a
    // rewritten record behind it.
    std::string error;
    auto rec = engine::ReadReplayFile(recordPath(), &error);
    EXPECT_TRUE(rec && rec->end) << error;
    std::string path = testsupport::TempDir() + "/" + name;
    auto writer = engine::ReplayWriter::Create(path, &error);
    EXPECT_TRUE(writer) << error;
    if (!rec || !rec->end || !writer) return path;
    writer->Begin(rec->start);
    // Each frame is a copy, changed before it is written.
    for (auto f : rec->frames) {
      change(f);
      writer->AddFrame(f);
    }
    // The end block is the original one, unchanged. It still describes the unaltered drive, which
    // is what lets a replay of changed frames be told apart.
    writer->Finish(*rec->end);
    return path;
  }
};
std::string* Replay::dir_ = nullptr;

TEST_F(Replay, AScriptedDriveReplaysToTheSameCarPlaceAndProfile) {
  std::string error;
  auto rec = engine::ReadReplayFile(recordPath(), &error);
  ASSERT_TRUE(rec) << error;
  ASSERT_TRUE(rec->end);
  EXPECT_EQ(rec->start.scene, "DrivingRange");
  EXPECT_EQ(rec->end->frames, rec->frames.size());
  EXPECT_GT(rec->frames.size(), 360u);
  // One frame with the key held is enough. Without it, two runs of a parked car would match and
  // prove little.
  bool drove = false;
  for (auto& f : rec->frames) drove = drove || f.input.keyHeld[int(engine::Key::Up)];
  EXPECT_TRUE(drove) << "the script's keys are in the record";

  // Has to be a file that does not exist yet, since a replay refuses the profile of an earlier
  // run.
  std::string profile = testsupport::TempDir() + "/b.db";
  Outcome r = Shell("--headless --replay " + recordPath() + " --profile " + profile);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("replay matched the recording: " + std::to_string(rec->frames.size()) + " frames, scene 'DrivingRange'"),
            std::string::npos)
      << r.out;
  // The replayed profile file holds what the recording's did.
  Outcome a = Shell("profile dump --profile " + *dir_ + "/a.db");
  // The dumps are compared rather than the database files, whose bytes may differ for the same
  // contents.
  Outcome b = Shell("profile dump --profile " + profile);
  EXPECT_EQ(a.out, b.out);
}

TEST_F(Replay, ATamperedRecordIsCaughtAtItsEnd) {
  // The same frames without the throttle: the car stays where the recording's did not.
  std::string noGas = Rewritten("no_gas.rec", [](engine::ReplayFrame& f) {
    // Both the held state and the press are cleared, so no frame still carries the key.
    f.input.keyHeld[int(engine::Key::Up)] = f.input.keyDown[int(engine::Key::Up)] = false;
  });
  Outcome r = Shell("--headless --replay " + noGas);
  // Code 1 is a replay that ran and ended differently; code 2, below, is a refusal.
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("replay diverged: objects of scene 'DrivingRange' ended in other places"), std::string::npos)
      << r.out;
}

TEST_F(Replay, DamagedRecordsAndClashingOptionsAreRefusedBeforeTheRun) {
  // Must be longer than 300 bytes: the size is unsigned, so for 200 bytes the subtraction further
  // down would wrap to a huge count and substr would return the whole record.
  std::string bytes = Bytes(recordPath());
  std::string dir = testsupport::TempDir();
  auto file = [&](const std::string& name, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the path is handed on.
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
    return dir + "/" + name;
  };
  struct Case {
    std::string args;
    int code;
    std::string says;
  };
  // Building the table already writes the damaged files, before the first run.
  const Case cases[] = {
      {"--headless --replay " + file("text.rec", "hello"), 2, "not a drive record"},
      {"--headless --replay " + file("cut.rec", bytes.substr(0, 40)), 2, "the record ends early"},
      {"--headless --replay " + Rewritten("nan.rec", [](engine::ReplayFrame& f) { f.dt = std::nan(""); }), 2,
       "a frame length out of 0..1 s"},
      {"--headless --replay " + Rewritten("touches.rec", [](engine::ReplayFrame& f) { f.screenWidth = 0; }), 2,
       "a screen size out of 1..16384"},
      {"--headless --replay " + recordPath() + " --profile " + *dir_ + "/a.db", 2, "plays on a new profile"},
      {"--headless --replay " + recordPath() + " --scene Garage", 2, "takes no --record, --script, --scene or --ads"},
      {"--headless --record /no/such/folder/x.rec --frames 1", 2, "--record: cannot write /no/such/folder/x.rec"},
  };
  for (const auto& c : cases) {
    Outcome r = Shell(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  // A record cut short (its run was killed mid-frame) still plays what it holds, and says there
  // is no end to compare.
  Outcome cut = Shell("--headless --replay " + file("killed.rec", bytes.substr(0, bytes.size() - 300)));
  // A missing end is reported but is no failure, unlike the 40-byte cut above, which is refused
  // with 2.
  EXPECT_EQ(cut.code, 0) << cut.out;
  EXPECT_NE(cut.out.find("the record has no end block (its run stopped early)"), std::string::npos) << cut.out;
}

}  // namespace
