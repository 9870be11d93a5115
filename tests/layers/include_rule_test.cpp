// The layer rule of docs/architecture.md, checked on every #include of the source tree: the
// engine includes nothing above it (and each of its folders only the ones below), platform
// includes no game, only engine/backend/sdl includes SDL, OpenGL or Dear ImGui, only
// engine/physics includes Bullet, only platform/online includes ENet (and only its registry
// hiredis), and game and content code include no third-party header at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
// The added slash keeps neighbours apart: `platform/online2/A.cpp` is not inside
// `platform/online`. The equality lets a single file stand in for a folder, as the owner of
// hiredis does.
bool InFolder(const std::string& path, const std::string& folder) { return path == folder || StartsWith(path, folder + "/"); }

// Which of our folders the code of a folder may include. The first rule whose folder holds the
// file applies; apps, tests and bench stand above every layer.
struct LayerRule {
  std::string folder;
  // Folders without a trailing slash, each covering everything beneath it. A folder has no implied
  // right to its own headers, so it must list itself.
  std::vector<std::string> mayInclude;
};
// Leaves out `engine/backend`, so the layers built on this list cannot reach a backend.
const std::vector<std::string> kEngineApi = {"engine/core", "engine/render", "engine/audio", "engine/ui", "engine/physics"};
// Takes `base` by value, so appending works on a copy and `kEngineApi` stays as it is for the next
// rule.
std::vector<std::string> With(std::vector<std::string> base, std::initializer_list<std::string> more) {
  base.insert(base.end(), more);
  return base;
}
const std::vector<LayerRule>& Rules() {
  // The first match decides, so a rule for a folder nested in another one's folder has to stand
  // before it.
  static const std::vector<LayerRule> rules = {
      {"engine/core", {"engine/core"}},
      {"engine/render", {"engine/core", "engine/render"}},
      {"engine/audio", {"engine/core", "engine/audio"}},
      {"engine/physics", {"engine/core", "engine/physics"}},
      {"engine/ui", {"engine/core", "engine/render", "engine/ui"}},
      {"engine/backend/headless", {"engine/core", "engine/render", "engine/audio", "engine/ui", "engine/backend/headless"}},
      {"engine/backend/sdl", {"engine/core", "engine/render", "engine/audio", "engine/ui", "engine/backend/sdl"}},
      {"platform", With(kEngineApi, {"platform"})},
      {"game", With(kEngineApi, {"platform", "game"})},
      {"content", With(kEngineApi, {"platform", "content"})},
      {"apps", {"engine", "platform", "game", "content", "apps"}},
  };
  return rules;
}
// A quoted include that starts with one of these is judged by the layer rules. `CheckTree` keeps
// its own list of the same folders, so a new top folder has to be added in both places.
const std::vector<std::string> kOurRoots = {"engine", "platform", "game", "content", "apps", "tests", "bench"};

// Third-party headers that one folder alone may include.
struct Exclusive {
  const char* library;
  // Compared with the start of the name, so `btBullet` covers `btBulletDynamicsCommon.h` and a
  // trailing slash covers a whole directory of headers.
  std::vector<std::string> prefixes;  // of the header name
  // Passed to `InFolder`, so it may name a folder or one file.
  std::string owner;
};
const std::vector<Exclusive>& Exclusives() {
  static const std::vector<Exclusive> all = {
      {"SDL", {"SDL", "SDL2/"}, "engine/backend/sdl"},
      {"OpenGL", {"GL/", "GLES", "KHR/", "glad/"}, "engine/backend/sdl"},
      {"Dear ImGui", {"imgui", "backends/imgui"}, "engine/backend/sdl"},
      {"Bullet", {"btBullet", "BulletCollision/", "BulletDynamics/", "LinearMath/", "BulletSoftBody/"}, "engine/physics"},
      {"ENet", {"enet/"}, "platform/online"},
      {"hiredis", {"hiredis/"}, "platform/online/RoomRegistry.cpp"},
  };
  return all;
}

// The C++ standard library: the only angled includes game and content code may have.
const std::set<std::string>& StandardHeaders() {
  // Names are compared whole and the list has no `.h` forms, so game code may include `<cstdio>`
  // but not `<stdio.h>`.
  static const std::set<std::string> names = {
      "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "cassert", "cctype", "cerrno", "cfenv",
      "cfloat", "charconv", "chrono", "cinttypes", "climits", "clocale", "cmath", "compare", "complex", "concepts",
      "condition_variable", "coroutine", "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib",
      "cstring", "ctime", "cuchar", "cwchar", "cwctype", "deque", "exception", "execution", "filesystem", "format",
      "forward_list", "fstream", "functional", "future", "initializer_list", "iomanip", "ios", "iosfwd", "iostream",
      "istream", "iterator", "latch", "limits", "list", "locale", "map", "memory", "memory_resource", "mutex", "new",
      "numbers", "numeric", "optional", "ostream", "queue", "random", "ranges", "ratio", "regex", "scoped_allocator",
      "semaphore", "set", "shared_mutex", "source_location", "span", "sstream", "stack", "stdexcept", "stop_token",
      "streambuf", "string", "string_view", "syncstream", "system_error", "thread", "tuple", "type_traits",
      "typeindex", "typeinfo", "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector", "version"};
  return names;
}

// Includes the rule allows for now, each with the reason; one that is no longer needed fails the
// test, so the list only shrinks.
struct Allowance {
  // `file` and `header` must both match exactly for an allowance to apply. `why` is printed when
  // the entry is no longer needed.
  std::string file, header, why;
};
const std::vector<Allowance> kAllowances = {};

struct Include {
  std::string header;
  bool angled = false;
  // Counted from 1, as editors do, because it is printed in the failure message.
  int line = 0;
};

std::vector<Include> ReadIncludes(std::istream& in) {
  // Anchored to the start of the line, with blanks allowed around the hash, so an include behind
  // `//` is not taken. The first group tells angle brackets from quotes and the second is the
  // header name. Lines are read without preprocessing, so an include inside an inactive `#if` is
  // judged too.
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    std::smatch m;
    if (std::regex_search(text, m, include)) out.push_back({m[2].str(), m[1].str() == "<", line});
  }
  return out;
}

// Why `file` (a path relative to the source tree) may not include `inc`; empty when it may.
std::string Violation(const std::string& file, const Include& inc) {
  const std::string& h = inc.header;
  bool ours = !inc.angled && std::any_of(kOurRoots.begin(), kOurRoots.end(), [&](auto& r) { return StartsWith(h, r + "/"); });
  if (ours) {
    // Only the first rule whose folder holds the file is consulted, and the loop always returns
    // from it. `game/garage/Garage.cpp` including a headless backend header meets the `game` rule,
    // finds no listed folder that covers it and gets the refusal.
    for (const LayerRule& rule : Rules()) {
      if (!InFolder(file, rule.folder)) continue;
      for (const auto& allowed : rule.mayInclude)
        if (StartsWith(h, allowed + "/")) return "";
      return rule.folder + " may not include " + h;
    }
    return "";  // tests and bench see everything of ours
  }
  if (!inc.angled) return "";  // a header beside the file
  if (InFolder(file, "tests") || InFolder(file, "bench")) return "";
  // Tried before the standard-header check, so SDL in game code is reported with the folder that
  // owns it, while a library without an owner, such as glm, gets the general message below.
  // `platform/online/RoomsServer.cpp` is refused hiredis because the owner is one file of that
  // folder.
  for (const Exclusive& ex : Exclusives())
    for (const auto& prefix : ex.prefixes)
      if (StartsWith(h, prefix) && !InFolder(file, ex.owner)) return "only " + ex.owner + " includes " + ex.library + " (" + h + ")";
  if ((InFolder(file, "game") || InFolder(file, "content")) && !StandardHeaders().count(h))
    return "game and content code include no third-party header (" + h + ")";
  return "";
}

struct Finding {
  std::string file;
  Include include;
  std::string why;
};

// Collects every finding rather than stopping at the first. `allowancesUsed` may be null when the
// caller does not care which allowances were needed.
std::vector<Finding> CheckTree(const fs::path& root, std::set<std::string>* allowancesUsed) {
  std::vector<Finding> out;
  for (const char* top : {"engine", "platform", "game", "content", "apps", "tests", "bench"}) {
    // A missing top folder is skipped, which lets the test below build a tree with only two of
    // them.
    if (!fs::is_directory(root / top)) continue;
    for (auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp" && ext != ".hpp") continue;
      // The rules compare paths with forward slashes from the root of the tree, and
      // `generic_string` gives that form on every platform.
      std::string rel = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      for (const Include& inc : ReadIncludes(in)) {
        std::string why = Violation(rel, inc);
        if (why.empty()) continue;
        auto allowed = std::find_if(kAllowances.begin(), kAllowances.end(),
                                    [&](const Allowance& a) { return a.file == rel && a.header == inc.header; });
        if (allowed != kAllowances.end()) {
          // File and header joined by a space. The last test builds the same key to find
          // allowances that were never used, so the two must stay alike.
          if (allowancesUsed) allowancesUsed->insert(rel + " " + inc.header);
          continue;
        }
        out.push_back({rel, inc, why});
      }
    }
  }
  return out;
}

TEST(LayerRule, JudgesEachKindOfInclude) {
  struct Case {
    const char* file;
    const char* line;
    bool allowed;
  };
  // Each row is a file, one source line and the expected verdict. The files need not exist, since
  // only their paths are judged.
  const Case cases[] = {
      {"engine/core/Engine.cpp", "#include \"engine/core/Scene.h\"", true},
      {"engine/core/Engine.cpp", "#include \"engine/ui/Gui.h\"", false},
      {"engine/core/Log.cpp", "#include <spdlog/spdlog.h>", true},
      {"engine/ui/Canvas.cpp", "#include \"engine/render/Camera.h\"", true},
      {"engine/ui/Canvas.cpp", "#include \"engine/physics/Physics.h\"", false},
      {"engine/render/Camera.cpp", "#include \"platform/loading/LoadingScreenService.h\"", false},
      {"engine/physics/PhysicsWorld.cpp", "#include <btBulletDynamicsCommon.h>", true},
      {"engine/render/Mesh.cpp", "#include <BulletCollision/CollisionShapes/btBoxShape.h>", false},
      {"engine/backend/sdl/SdlBackend.cpp", "#include <SDL.h>", true},
      {"engine/backend/sdl/Gl.h", "  #  include <GL/glcorearb.h>", true},
      {"engine/backend/headless/HeadlessBackend.cpp", "#include <imgui.h>", false},
      {"engine/backend/headless/ScriptRunner.cpp", "#include \"engine/backend/sdl/SdlBackend.h\"", false},
      {"platform/online/RoomsClient.cpp", "#include <enet/enet.h>", true},
      {"platform/web/Probe.cpp", "#include <enet/enet.h>", false},
      {"platform/web/Probe.cpp", "#include <curl/curl.h>", true},
      {"platform/online/RoomRegistry.cpp", "#include <hiredis/hiredis.h>", true},
      {"platform/online/RoomsServer.cpp", "#include <hiredis/hiredis.h>", false},
      {"apps/roomsd/main.cpp", "#include <hiredis/hiredis.h>", false},
      {"platform/loading/LoadingScreenService.cpp", "#include \"game/shell/SceneNames.h\"", false},
      {"platform/vehicle/Car.cpp", "#include \"platform/countdown/Countdown.h\"", true},
      {"game/shell/PopupManager.cpp", "#include \"engine/ui/Canvas.h\"", true},
      {"game/shell/PopupManager.cpp", "#include \"platform/loading/LoadingScreenService.h\"", true},
      {"game/garage/Garage.cpp", "#include \"engine/backend/headless/HeadlessBackend.h\"", false},
      {"game/garage/Garage.cpp", "#include <glm/glm.hpp>", false},
      {"game/garage/Garage.cpp", "#include <SDL2/SDL.h>", false},
      {"game/garage/Garage.cpp", "#include <unordered_map>", true},
      {"game/garage/Garage.cpp", "#include <stdio.h>", false},
      {"game/garage/Garage.cpp", "#include \"apps/drive/Window.h\"", false},
      {"content/EngineDemo.cpp", "#include \"game/shell/PopupManager.h\"", false},
      {"content/EngineDemo.cpp", "#include <nlohmann/json.hpp>", false},
      {"apps/drive/main.cpp", "#include <CLI/CLI.hpp>", true},
      {"apps/drive/main.cpp", "#include \"engine/backend/sdl/SdlBackend.h\"", true},
      {"apps/drive/main.cpp", "#include <SDL.h>", false},
      {"apps/drive/main.cpp", "#include \"tests/support/TestSupport.h\"", false},
      {"tests/window/window_test.cpp", "#include \"engine/backend/sdl/SdlBackend.h\"", true},
      {"bench/bench_physics.cpp", "#include <btBulletDynamicsCommon.h>", true},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.line);
    auto incs = ReadIncludes(in);
    // Stops the test if the line was not parsed as exactly one include, because `incs[0]` is read
    // next.
    ASSERT_EQ(incs.size(), 1u) << c.line;
    std::string why = Violation(c.file, incs[0]);
    EXPECT_EQ(why.empty(), c.allowed) << c.file << ": " << c.line << (why.empty() ? "" : " -> " + why);
  }
}

TEST(LayerRule, FindsTheBrokenIncludeInATreeByFileAndLine) {
  fs::path root = fs::temp_directory_path() / ("drive-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears what an earlier run under the same name may have left, which would otherwise add
  // findings.
  fs::remove_all(root);
  fs::create_directories(root / "game/shell");
  fs::create_directories(root / "engine/core");
  // The stream is a temporary that closes at the end of the statement, so the contents are on disk
  // before `CheckTree` reads them.
  std::ofstream(root / "game/shell/Fine.cpp") << "#include <vector>\n#include \"engine/core/Engine.h\"\n";
  std::ofstream(root / "game/shell/Broken.cpp") << "// a comment\n#include \"game/shell/Fine.h\"\n#include <SDL.h>\n";
  std::ofstream(root / "engine/core/Up.h") << "#pragma once\n#include \"game/shell/Broken.h\"\n";
  auto found = CheckTree(root, nullptr);
  // The findings hold their own strings, so the tree can go before the checks, and a failed
  // `ASSERT` leaves no folder behind.
  fs::remove_all(root);
  ASSERT_EQ(found.size(), 2u);
  // Directory iteration promises no order, so sorting by file fixes which finding is at which
  // index.
  std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.file < b.file; });
  EXPECT_EQ(found[0].file, "engine/core/Up.h");
  // The broken include stands on the second line here and on the third in `Broken.cpp`, so a count
  // that is off by one, or that skips comment lines, fails.
  EXPECT_EQ(found[0].include.line, 2);
  EXPECT_EQ(found[1].file, "game/shell/Broken.cpp");
  EXPECT_EQ(found[1].include.line, 3);
  EXPECT_NE(found[1].why.find("SDL"), std::string::npos) << found[1].why;
}

TEST(LayerRule, EveryFolderOfTheProjectKeepsIt) {
  std::set<std::string> used;
  auto found = CheckTree(DRIVE_SOURCE_DIR, &used);
  // `ADD_FAILURE` does not end the test, so one run lists every broken include with its file and
  // line.
  for (const Finding& f : found) ADD_FAILURE() << f.file << ":" << f.include.line << ": " << f.why;
  for (const Allowance& a : kAllowances)
    EXPECT_TRUE(used.count(a.file + " " + a.header))
        << a.file << " no longer includes " << a.header << ": remove its allowance (" << a.why << ")";
}

}  // namespace
