/*
 * Builds the engine that a fixture test runs on, tears it down again, and hands out scratch
 * directories. SetUp makes the engine first, then its in-memory preferences and headless runner,
 * then calls the virtual Register so that a suite's types and scenes are in place, and last
 * registers and loads the empty scene. The scratch directories are noted in one process-wide list,
 * which a static object walks at exit.
 */
#include "tests/support/TestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/audio/Register.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/physics/Register.h"
#include "engine/render/Register.h"
#include "engine/ui/Register.h"
#include "game/Boot.h"

namespace testsupport {
namespace {
// Removed at exit: temporary files outlive the test that made them, never the process.
std::vector<std::string> g_tempDirs;
struct RemoveTempDirs {
  // Declared after g_tempDirs and so destroyed before it, which keeps the list readable here. The
  // error_code overload keeps a failed removal from throwing out of a destructor.
  ~RemoveTempDirs() {
    for (auto& d : g_tempDirs) {
      std::error_code ec;
      std::filesystem::remove_all(d, ec);
    }
  }
} g_removeTempDirs;
}  // namespace

void RegisterEngineLayers() {
  engine::RegisterRenderComponents();
  engine::RegisterAudioComponents();
  engine::RegisterUiComponents();
  engine::RegisterPhysicsComponents();
}

void EngineTest::SetUp() {
  engine::Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
  engine::Log::ClearCapture();
  engine_ = std::make_unique<engine::Engine>();
  engine_->SetPreferences(std::make_unique<engine::SqlitePreferences>(":memory:"));  // a fresh profile per test
  runner_ = std::make_unique<engine::HeadlessRunner>(*engine_);
  Register();
  engine::SceneManager::Register("Test", UnusedBuildIndex(), [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Test");
}

void EngineTest::Register() { RegisterEngineLayers(); }

void EngineTest::TearDown() {
  // The runner was built on *engine_, so it goes first.
  runner_.reset();
  engine_.reset();
}

void GameTest::Register() {
  EngineTest::Register();
  game::RegisterGame();
}

int UnusedBuildIndex() {
  // Steps past taken indices: with scenes at 900 and 901 it returns 902. An index counts as free
  // when its name is empty.
  int index = 900;
  while (!engine::SceneManager::NameOf(index).empty()) ++index;
  return index;
}

std::string Fixture(const std::string& relative) { return std::string(DRIVE_TEST_FIXTURES) + "/" + relative; }

std::string TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "drive-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable, null-terminated
  // copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  std::string dir = made ? made : tmpl;
  g_tempDirs.push_back(dir);
  return dir;
}

}  // namespace testsupport
