#include "tests/support/TestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/core/SqlitePreferences.h"
#include "game/Boot.h"

namespace testsupport {
namespace {
std::once_flag g_registered;
std::vector<std::string>& TempDirs() {
  static std::vector<std::string> dirs;
  static bool hooked = [] {
    std::atexit([] {
      for (auto& d : TempDirs()) {
        std::error_code ec;
        std::filesystem::remove_all(d, ec);
      }
    });
    return true;
  }();
  (void)hooked;
  return dirs;
}
}  // namespace

void EngineTest::SetUp() {
  engine::Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
  std::call_once(g_registered, [] { game::RegisterAll(); });
  engine::Log::ClearCapture();
  engine_ = std::make_unique<engine::Engine>();
  engine_->SetPreferences(std::make_unique<engine::SqlitePreferences>(":memory:"));  // a fresh profile per test
  runner_ = std::make_unique<engine::HeadlessRunner>(*engine_);
  engine::Screen::SetSize(1920, 1080);
  if (!engine::SceneManager::Exists("Test")) engine::SceneManager::Register("Test", 999, [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Test");
}

void EngineTest::TearDown() {
  runner_.reset();
  engine_.reset();
}

std::string Fixture(const std::string& relative) { return std::string(DRIVE_TEST_FIXTURES) + "/" + relative; }

std::string TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "drive-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  std::string dir = made ? made : tmpl;
  TempDirs().push_back(dir);
  return dir;
}

}  // namespace testsupport
