// What a desktop sees of the game: its version, its log file, and an installed copy that starts
// away from the source tree.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace {
namespace fs = std::filesystem;

struct Outcome {
  int code;
  std::string out;
};

// Runs a shell command line (fixed texts of this file and temporary folders) and reads what it printed.
Outcome Shell(const std::string& cmd) {
  std::string out = testsupport::TempDir() + "/out.txt";
  int status = std::system((cmd + " > " + out + " 2>&1").c_str());
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ss.str()};
}

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const std::string kDrive = std::string(DRIVE_BINARY_DIR) + "/apps/drive";

TEST(DriveDesktop, VersionIsPrintedWithoutStartingTheGame) {
  Outcome r = Shell(kDrive + " --version");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, std::string("drive ") + DRIVE_TEST_VERSION + "\n");
}

TEST(DriveDesktop, RunsLogToTheStateFolderAndMakeFoldersOnlyBelowExistingOnes) {
  std::string dir = testsupport::TempDir();
  Outcome r = Shell("XDG_STATE_HOME=" + dir + " " + kDrive + " --profile " + dir + "/p.db --headless --frames 2");
  ASSERT_EQ(r.code, 0) << r.out;
  std::string log = Read(fs::path(dir) / "drive" / "drive.log");
  EXPECT_NE(log.find(std::string("info drive ") + DRIVE_TEST_VERSION + ", designer data in "), std::string::npos)
      << "the run's lines are in the file:\n" << log;

  // Neither a state folder nor a home that exists: the game runs and makes no folder anywhere.
  fs::path missing = fs::path(dir) / "gone";
  r = Shell("XDG_STATE_HOME=" + missing.string() + " HOME=" + missing.string() + " " + kDrive + " --profile " + dir +
          "/q.db --headless --frames 2");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(fs::exists(missing));
}

TEST(DriveDesktop, AnInstalledGameStartsFromItsPrefixWithItsDesktopEntry) {
  std::string prefix = testsupport::TempDir() + "/usr";
  Outcome inst = Shell("cmake --install " + std::string(DRIVE_BINARY_DIR) + " --prefix " + prefix);
  ASSERT_EQ(inst.code, 0) << inst.out;
  const char* files[] = {"bin/drive", "share/drive/assets/scenes/Entry.json",
                         "share/applications/io.github.drive.Drive.desktop",
                         "share/icons/hicolor/scalable/apps/io.github.drive.Drive.svg",
                         "share/metainfo/io.github.drive.Drive.metainfo.xml"};
  for (const char* f : files) EXPECT_TRUE(fs::exists(fs::path(prefix) / f)) << f;
  std::string desktop = Read(fs::path(prefix) / "share/applications/io.github.drive.Drive.desktop");
  EXPECT_NE(desktop.find("Exec=drive\n"), std::string::npos);
  EXPECT_NE(desktop.find("Icon=io.github.drive.Drive\n"), std::string::npos);
  std::string meta = Read(fs::path(prefix) / "share/metainfo/io.github.drive.Drive.metainfo.xml");
  EXPECT_NE(meta.find(std::string("release version=\"") + DRIVE_TEST_VERSION + "\""), std::string::npos);

  // From another folder, with the source tree's assets out of reach: it reads its own.
  std::string dir = testsupport::TempDir();
  Outcome run = Shell("cd / && env -u DRIVE_ASSETS XDG_STATE_HOME=" + dir + " " + prefix + "/bin/drive --profile " + dir +
                    "/p.db --headless --frames 2");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("scene 'Entry'"), std::string::npos) << run.out;
  EXPECT_NE(Read(fs::path(dir) / "drive" / "drive.log").find(prefix + "/share/drive/assets"), std::string::npos)
      << "the log says which designer data it read";
}

}  // namespace
