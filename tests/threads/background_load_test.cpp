// Background scene loads while the main thread runs frames. This suite also runs under
// ThreadSanitizer (scripts/test --tsan), which fails it on any unsynchronised access between
// the loader thread and the frame; it links the engine alone so that build stays small.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

using namespace engine;

namespace {

// What the loaded scenes are made of: fields of several kinds, references and templates.
class LoadProbe : public Component {
 public:
  int count = 0;
  Vec3 offset{0};
  Ref<Object> target;
  TemplateRef prop;
  static void Describe(Fields<LoadProbe>& f) {
    f.Field("count", &LoadProbe::count).Field("offset", &LoadProbe::offset).Field("target", &LoadProbe::target)
        .Field("prop", &LoadProbe::prop);
  }
};

// Each frame, the main thread does what a loading screen's scene does while a load runs: it
// copies a template in, drops the copy before, reads the catalogues, and logs.
class Churn : public Component {
 public:
  int frames = 0;
  Ref<Object> last;
  void OnFrame() override {
    ++frames;
    if (last) Destroy(last.Get());
    last = Instantiate(Resources::LoadTemplate("Threads/Crate"), &object());
    if (!ComponentRegistry::Find("LoadProbe")) Log::Error("LoadProbe is not registered");
    if (frames % 30 == 0) Log::Info("frame " + std::to_string(frames));
  }
};

constexpr int kObjects = 150;

std::string BigScene(const std::string& name, const std::string& templatePath) {
  std::string s = R"({"name": ")" + name + R"(", "objects": [)";
  for (int i = 0; i < kObjects; ++i) {
    std::string n = "Probe" + std::to_string(i);
    s += R"({"name": ")" + n + R"(", "position": [1, 2, 3], "components": [{"type": "LoadProbe", "fields": {"count": )" +
         std::to_string(i) + R"(, "offset": [0, 1, 0], "target": "./Child", "prop": ")" + templatePath +
         R"("}}], "children": [{"name": "Child"}, {"name": "Copy", "template": ")" + templatePath + R"("}]},)";
  }
  s.pop_back();
  return s + "]}";
}

class BackgroundLoads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = (std::filesystem::temp_directory_path() / ("drive-threads-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir_);
    for (const char* name : {"ThreadsA", "ThreadsB"}) std::ofstream(dir_ + "/" + name + ".json") << BigScene(name, "Threads/Crate");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void SetUp() override {
    Log::ClearCapture();
    engine_ = std::make_unique<Engine>();
    runner_ = std::make_unique<HeadlessRunner>(*engine_);
    // The engine's catalogues, filled before the first frame as at boot.
    RegisterComponent<LoadProbe>("LoadProbe");
    RegisterComponent<Churn>("Churn");
    Resources::RegisterTemplate("Threads/Crate", [](Scene& s, Object* parent) { return s.CreateObject("Crate", parent); });
    for (const char* name : {"ThreadsA", "ThreadsB"}) SceneManager::RegisterFile(name, -1, dir_ + "/" + name + ".json");
    SceneManager::Register("ThreadsStart", -1, [](Scene& s) {
      Object* o = s.CreateObject("Churner");
      o->AddComponent<Churn>();
      DontDestroyOnLoad(o);
    });
    SceneManager::LoadScene("ThreadsStart");
  }
  void TearDown() override {
    runner_.reset();
    engine_.reset();
  }

  // Frames until the load is done; a load that never finishes fails the test, not the run.
  void RunUntilDone(const std::shared_ptr<AsyncOperation>& op) {
    for (int i = 0; i < 100000 && !op->isDone() && !op->abandoned(); ++i) runner_->RunFrames(1);
    ASSERT_TRUE(op->isDone()) << "the load of " << op->sceneName() << " did not finish";
  }

  void ExpectBuilt(const std::string& name) {
    Scene& s = engine_->activeScene();
    ASSERT_EQ(s.name(), name);
    int probes = 0;
    for (auto& o : s.objects())
      if (auto* p = o->GetComponent<LoadProbe>()) {
        ++probes;
        EXPECT_EQ(p->target.Get(), o->FindChild("Child"));
        EXPECT_TRUE(p->prop);
        EXPECT_NE(o->FindChild("Copy"), nullptr);
      }
    EXPECT_EQ(probes, kObjects);
    EXPECT_EQ(Log::Count(LogLevel::Error, ""), 0u) << (Log::Captured().empty() ? "" : Log::Captured().back().text);
  }

  static std::string dir_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<HeadlessRunner> runner_;
};
std::string BackgroundLoads::dir_;

TEST_F(BackgroundLoads, ScenesLoadWhileFramesRun) {
  // Headless runs wait for the parse at the end of the frame after the start; a window keeps
  // running frames until it is ready. Both ways the loader works while frames run.
  Object* churner = engine_->activeScene().Find("Churner");
  for (bool waits : {true, false}) {
    engine_->app().headless = waits;
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(std::string(waits ? "waiting" : "polling") + " load " + std::to_string(i));
      std::string name = i % 2 ? "ThreadsB" : "ThreadsA";
      auto op = SceneManager::LoadSceneAsync(name);
      RunUntilDone(op);
      ExpectBuilt(name);
    }
  }
  engine_->app().headless = true;
  EXPECT_GT(churner->GetComponent<Churn>()->frames, 12) << "frames ran during the loads";
}

}  // namespace
