// Engine services: one lifetime with the engine (nothing of one run reaches the next), teardown
// after the scenes in reverse order of making, and the boot catalogues that refuse duplicates
// and close when play starts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Gui.h"
#include "game/shell/PopupManager.h"
#include "game/shell/ShellHooks.h"
#include "platform/loading/LoadingScreenService.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

// Two empty component classes let the catalogue tests clash both ways: another class under a taken
// name, and the same class under a second name.
class Probe : public Component {};
class OtherProbe : public Component {};

// What one run leaves behind, and how the next run would see it.
struct Trace {
  const char* what;
  // Called while the first engine lives; it changes engine state and captures nothing, so the list
  // itself carries nothing over to the second engine.
  std::function<void()> leave;
  // Must answer true right after `leave` and false under a fresh engine. It looks through the same
  // public calls that game code would use.
  std::function<bool()> seen;
};

// Runs the same pairs under two engines in turn. The check inside the first run matters: a probe
// that could not see its own trace would pass the second half without proving anything.
TEST(EngineServices, ANewEngineStartsWithNothingOfTheRunBefore) {
  // Some probes compare with a starting value instead of looking for an entry: a screen other than
  // 1920 by 1080, or a GUI colour other than white, counts as a trace. They therefore also fix
  // what a new engine starts with.
  const std::vector<Trace> traces = {
      {"a scene", [] { SceneManager::Register("Leftover", 7, [](Scene&) {}); },
       [] { return SceneManager::Exists("Leftover") || !SceneManager::NameOf(7).empty(); }},
      {"a component type", [] { RegisterComponent<Probe>("LeftoverProbe"); },
       [] { return ComponentRegistry::Find("LeftoverProbe") != nullptr; }},
      {"a template", [] { Resources::RegisterTemplate("Leftover", [](Scene& s, Object* p) { return s.CreateObject("x", p); }); },
       [] { return Resources::LoadTemplate("Leftover") != nullptr; }},
      {"an asset", [] { Resources::Register<std::string>("Leftover", std::make_shared<std::string>("x")); },
       [] { return Resources::Load<std::string>("Leftover") != nullptr; }},
      {"the screen size", [] { Screen::SetSize(640, 480); }, [] { return Screen::width() != 1920 || Screen::height() != 1080; }},
      {"a GUI colour", [] { Gui::color = Color(1, 0, 0, 1); }, [] { return Gui::color.get() != Color::White(); }},
      {"a GUI skin", [] { Gui::skin = std::make_shared<GuiSkin>(GuiSkin::BuiltIn()); }, [] { return Gui::skin.get() != nullptr; }},
      {"draw commands", [] { FrameDrawList().commands.emplace_back(); }, [] { return !FrameDrawList().commands.empty(); }},
      {"ad hooks", [] { game::AdHooks::Get().instanceExists = [] { return true; }; }, [] { return game::AdHooks::InstanceExists(); }},
      {"online hooks", [] { game::OnlineHooks::Get().Disconnect = [] {}; }, [] { return bool(game::OnlineHooks::Get().Disconnect); }},
      {"a loading-screen load", [] { platform::LoadingScreenService::Instance().Load("Leftover", false, "Leftover"); },
       [] { return !platform::LoadingScreenService::Instance().targetScene().empty(); }},
      {"the popup manager", [] { game::PopupManager::Instance().object().SetName("Leftover manager"); },
       [] { return game::PopupManager::Instance().object().name() == "Leftover manager"; }},
  };
  {
    // The inner block destroys this engine before the second is made, so the two never live at the
    // same time.
    Engine first;
    testsupport::RegisterEngineLayers();
    for (const Trace& t : traces) {
      t.leave();
      EXPECT_TRUE(t.seen()) << t.what << " is not even seen in its own run";
    }
  }
  Engine second;
  testsupport::RegisterEngineLayers();
  for (const Trace& t : traces) EXPECT_FALSE(t.seen()) << t.what << " reached the next engine";
}

// Three local types write to one log as they go, and the log is read once the engine's block has
// closed. The order of its lines is the result under test.
TEST(EngineServices, GoAfterTheScenesTheLastMadeFirst) {
  // Static because member functions of local classes cannot use the automatic variables of the
  // function around them. It also outlives the engine, and it is cleared first because a repeated
  // run in one process would find the old lines.
  static std::vector<std::string> log;
  log.clear();
  struct Disk {
    ~Disk() { log.push_back("disk"); }
  };
  struct Cache {
    explicit Cache(Engine& e) { e.Service<Disk>(); }  // made while the cache is made: so made first
    ~Cache() { log.push_back("cache"); }
  };
  struct Saver : Component {
    // Asks with FindService, which can answer null, so the line records whether the cache still
    // stood when the component was destroyed.
    void OnDestroy() override { log.push_back(Engine::Get().FindService<Cache>() ? "component, cache there" : "component, cache gone"); }
  };
  {
    Engine e;
    // Only the cache is asked for, but its constructor asks for the disk. The disk is thus
    // finished first and the cache last, so teardown must run cache, then disk.
    e.Service<Cache>();
    EXPECT_EQ(&e.Service<Cache>(), e.FindService<Cache>()) << "one of a type";
    // The engine already has a Disk through the cache's constructor, so handing it another breaks
    // the rule of one service per type.
    EXPECT_THROW(e.AddService(std::make_unique<Disk>()), std::logic_error);
    log.clear();  // the refused Disk went at once
    CreateObject("Saver")->AddComponent<Saver>();
  }
  // The component comes first because scenes go before services, and it can still reach the cache.
  EXPECT_EQ(log, (std::vector<std::string>{"component, cache there", "cache", "disk"}));
}

// ---- catalogues ----------------------------------------------------------------------------

class Catalogues : public testsupport::EngineTest {
 protected:
  // Puts one known entry in the scene, assembly, template and component catalogues, after the base
  // fixture's own registrations, for the tests to clash with.
  void Register() override {
    EngineTest::Register();
    RegisterComponent<Probe>("Probe");
    SceneManager::Register("First", 40, [](Scene&) {});
    SceneManager::RegisterAssembly("Roads", [](Scene&) {});
    Resources::RegisterTemplate("Props/Crate", [](Scene& s, Object* p) { return s.CreateObject("Crate", p); });
  }
};

TEST_F(Catalogues, ASecondRegistrationOfANameIsAnError) {
  struct Case {
    const char* what;
    std::function<void()> again;
  };
  // Each scene case repeats one key and keeps the other fresh: "First" returns with index 41, and
  // index 40 returns with the name "Second". The error can then come only from the key that the
  // case names.
  const Case cases[] = {
      {"scene name", [] { SceneManager::Register("First", 41, [](Scene&) {}); }},
      {"scene name, from a file", [] { SceneManager::RegisterFile("First", 42, "First.json"); }},
      {"build index", [] { SceneManager::Register("Second", 40, [](Scene&) {}); }},
      {"assembly", [] { SceneManager::RegisterAssembly("Roads", [](Scene&) {}); }},
      {"template path", [] { Resources::RegisterTemplate("Props/Crate", [](Scene& s, Object* p) { return s.CreateObject("x", p); }); }},
      {"component name", [] { RegisterComponent<OtherProbe>("Probe"); }},
      {"component class", [] { RegisterComponent<Probe>("Probe2"); }},
      {"asset loader", [] { Resources::AddLoader<std::string>([](const std::string&) { return nullptr; });
                            // The fixture adds no loader for strings, so this case makes the first
                            // one itself and the second call is the clash.
                            Resources::AddLoader<std::string>([](const std::string&) { return nullptr; }); }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.again(), RegistrationError) << c.what;
  // The first registrations stand, and scenes without a build index do not clash.
  EXPECT_EQ(SceneManager::NameOf(40), "First");
  // Looked up by class, not by name, to show that the refused "Probe2" did not rename the class.
  EXPECT_EQ(ComponentRegistry::Find(std::type_index(typeid(Probe)))->name, "Probe");
  // An index of -1 means no build index, so two scenes may share it as long as their names differ.
  // A throw here would fail the test.
  SceneManager::Register("NoIndexA", -1, [](Scene&) {});
  SceneManager::Register("NoIndexB", -1, [](Scene&) {});
}

TEST_F(Catalogues, CloseWhenPlayStarts) {
  // One frame is enough to start play, and the catalogues are closed from here on.
  RunFrames(1);
  // The names are free and the scenes carry no build index, so a clash cannot be the cause of the
  // error; only the closing can.
  const std::vector<std::function<void()>> late = {
      [] { SceneManager::Register("Late", -1, [](Scene&) {}); },
      [] { SceneManager::RegisterFile("Late", -1, "Late.json"); },
      [] { SceneManager::RegisterSceneFolder(testsupport::TempDir()); },
      [] { SceneManager::RegisterAssembly("Late", [](Scene&) {}); },
      [] { Resources::RegisterTemplate("Late", [](Scene& s, Object* p) { return s.CreateObject("x", p); }); },
      [] { Resources::RegisterTemplateFolder(testsupport::TempDir()); },
      [] { RegisterComponent<OtherProbe>("Late"); },
  };
  for (size_t i = 0; i < late.size(); ++i) EXPECT_THROW(late[i](), RegistrationError) << "registration " << i;
  // A refused registration leaves no entry behind.
  EXPECT_FALSE(SceneManager::Exists("Late"));
  // Assets are no catalogue: they come and go during play.
  Resources::Register<std::string>("Runtime", std::make_shared<std::string>("x"));
  EXPECT_NE(Resources::Load<std::string>("Runtime"), nullptr);
}

TEST_F(Catalogues, AClashingDesignerFileIsLeftOutWithAnErrorLine) {
  std::string dir = testsupport::TempDir();
  // Writes the smallest scene file the test needs: a name, a build index and no objects. The
  // stream is a temporary, so the file is closed and complete when the statement ends.
  auto write = [&](const std::string& file, const std::string& name, int index) {
    std::ofstream(dir + "/" + file) << R"({"name": ")" << name << R"(", "buildIndex": )" << index << R"(, "objects": []})";
  };
  write("a.json", "Harbour", 60);
  write("b.json", "Harbour", 61);   // same name as a.json
  write("c.json", "Docks", 60);     // same build index as a.json
  write("d.json", "First", 62);     // the name of a scene registered in code
  write("e.json", "Lighthouse", 63);
  // Unlike a direct Register call, a clash inside the folder does not throw; it costs only the
  // file that clashes.
  SceneManager::RegisterSceneFolder(dir);
  // The first file keeps both its name and its index, so this also relies on a.json being taken
  // before b.json and c.json.
  EXPECT_EQ(SceneManager::NameOf(60), "Harbour");
  // Index 61 was free, but a file that clashes on its name is dropped whole and does not claim its
  // index.
  EXPECT_TRUE(SceneManager::NameOf(61).empty());
  EXPECT_FALSE(SceneManager::Exists("Docks"));
  EXPECT_EQ(SceneManager::NameOf(40), "First");
  EXPECT_EQ(SceneManager::NameOf(63), "Lighthouse") << "the files after a clash are still read";
  // Exactly one error line is expected for each file left out, and it must carry the file's name.
  for (const char* file : {"b.json", "c.json", "d.json"})
    EXPECT_EQ(Log::Count(LogLevel::Error, std::string(file) + ": left out"), 1u) << file;
}

}  // namespace
