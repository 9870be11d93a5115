#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

enum class Mode { A, B, C };

class TestFields : public Component {
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  Vec2 size{0};
  Vec3 offset{0};
  Quat turn{1, 0, 0, 0};
  Color tint, hex;
  Ref<Object> target, self, below;
  Ref<TestFields> other;
  TemplateRef prop;
  std::vector<int> numbers;
  std::vector<Ref<Object>> points;
  BoundCall onPress;
  Mode mode = Mode::A;
  int added = 0;
  int awakeCount = 0;
  bool sawTargetOnAwake = false;
  void Add(int n) { added += n; }
  void OnAwake() override {
    ++awakeCount;
    sawTargetOnAwake = bool(target) || bool(self);
  }
  static void Describe(Fields<TestFields>& f) {
    f.Field("count", &TestFields::count).Field("speed", &TestFields::speed).Field("flag", &TestFields::flag)
        .Field("label", &TestFields::label).Field("size", &TestFields::size).Field("offset", &TestFields::offset)
        .Field("turn", &TestFields::turn).Field("tint", &TestFields::tint).Field("hex", &TestFields::hex)
        .Field("target", &TestFields::target).Field("self", &TestFields::self).Field("below", &TestFields::below)
        .Field("other", &TestFields::other).Field("prop", &TestFields::prop).Field("numbers", &TestFields::numbers)
        .Field("points", &TestFields::points).Field("onPress", &TestFields::onPress).Field("mode", &TestFields::mode)
        .Operation("Add", &TestFields::Add);
  }
};

class SceneFiles : public testsupport::EngineTest {
 protected:
  void Register() override {
    EngineTest::Register();
    RegisterComponent<TestFields>("TestFields");
    Resources::RegisterTemplateFolder(testsupport::Fixture("core/resources"));
    SceneManager::RegisterAssembly("TestGenerated", [](Scene& s) { s.CreateObject("Generated"); });
    SceneManager::RegisterFile("EveryField", testsupport::UnusedBuildIndex(), testsupport::Fixture("core/every_field.json"));
  }
  // Writes a one-object scene with the given components JSON and tries to load it. The scene
  // "Broken" is registered once; each call rewrites its file.
  std::string LoadError(const std::string& objectsJson) {
    if (brokenPath.empty()) {
      brokenPath = testsupport::TempDir() + "/broken.json";
      SceneManager::RegisterFile("Broken", testsupport::UnusedBuildIndex(), brokenPath);
    }
    std::ofstream(brokenPath) << R"({"name": "Broken", "objects": )" << objectsJson << "}";
    Log::ClearCapture();
    SceneManager::LoadScene("Broken");
    EXPECT_EQ(SceneManager::activeName(), "Test") << "a broken scene leaves the current one running";
    for (auto& l : Log::Captured())
      if (l.level == LogLevel::Error) return l.text;
    return "";
  }
  std::string brokenPath;
};

TEST_F(SceneFiles, EveryKindOfFieldAndReferenceIsSet) {
  SceneManager::LoadScene("EveryField");
  ASSERT_EQ(SceneManager::activeName(), "EveryField");
  Object* holder = Find("Holder");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->tag(), "Respawn");
  EXPECT_NEAR(glm::distance(holder->transform().position(), Vec3(1, 2, 3)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(holder->transform().forward(), Vec3(1, 0, 0)), 0, 1e-5);
  auto* f = holder->GetComponent<TestFields>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->count, 7);
  EXPECT_FLOAT_EQ(f->speed, 2.5f);
  EXPECT_TRUE(f->flag);
  EXPECT_EQ(f->label, "hello");
  EXPECT_EQ(f->size, Vec2(1, 2));
  EXPECT_EQ(f->offset, Vec3(1, 2, 3));
  EXPECT_EQ(f->tint, Color(1, 0, 0, 0.5f));
  EXPECT_EQ(f->hex, Color(0, 1, 0, 1));
  Object* child = holder->FindChild("Child");
  EXPECT_EQ(f->target.Get(), child) << "references reach inactive objects of the file";
  EXPECT_EQ(f->self.Get(), holder);
  EXPECT_EQ(f->below.Get(), holder->FindChild("Child/Grandchild"));
  Object* other = scene().objects()[3].get();  // Holder, Child, Grandchild, Other, ...
  EXPECT_EQ(other->name(), "Other");
  EXPECT_EQ(f->other.Get(), other->GetComponent<TestFields>());
  EXPECT_FALSE(f->other->enabled());
  ASSERT_TRUE(f->prop);
  EXPECT_EQ(f->prop->path(), "Props/Crate");
  EXPECT_EQ(f->numbers, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(f->points.size(), 2u);
  EXPECT_EQ(f->points[1].Get(), child);
  EXPECT_EQ(f->mode, Mode::C);
  f->onPress.Call();
  EXPECT_EQ(f->other->added, 5);
  EXPECT_TRUE(f->sawTargetOnAwake) << "awake comes after every field is set";
  EXPECT_EQ(f->awakeCount, 1);
  EXPECT_EQ(child->FindChild("Loose")->parent(), child) << "flat entries attach to their parent path";
  EXPECT_NE(Find("Generated"), nullptr) << "the assembly function ran";
  Object* crate = Find("Crate Here");
  ASSERT_NE(crate, nullptr);
  EXPECT_NEAR(crate->transform().position().z, 9, 1e-5);
  auto* cf = crate->GetComponent<TestFields>();
  EXPECT_EQ(cf->count, 3);
  EXPECT_EQ(cf->below.Get(), crate->FindChild("Lid")) << "template paths resolve inside the copy";
}

// Objects each the only child of the one before, `depth` deep.
std::string NestedChildren(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"name": "d", "children": [)";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}
// A list holding a list holding ... a number, `depth` deep.
std::string NestedLists(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

struct ErrorCase {
  std::string name;
  std::string objects;
  std::vector<std::string> mentions;
};

TEST_F(SceneFiles, ErrorsNameTheFileTheObjectAndTheField) {
  const ErrorCase cases[] = {
      {"unknown component", R"([{"name": "Box", "components": [{"type": "NoSuchThing"}]}])", {"broken.json", "'Box'", "NoSuchThing"}},
      {"unknown field", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"cuont": 1}}]}])",
       {"broken.json", "'Box'", "'cuont'"}},
      {"wrong kind", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"count": "seven"}}]}])",
       {"broken.json", "Box", "'count'", "whole number"}},
      {"unresolved reference", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"target": "Nowhere/At"}}]}])",
       {"broken.json", "Box", "'target'", "Nowhere/At"}},
      {"reference without the component", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"other": "Plain"}}]}, {"name": "Plain"}])",
       {"Box", "'other'", "has no TestFields"}},
      {"missing template", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"prop": "Props/Gone"}}]}])",
       {"Box", "'prop'", "Props/Gone"}},
      {"bad list item", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"numbers": [1, 2.5]}}]}])",
       {"Box", "'numbers'", "item 1"}},
      {"bound call to a missing operation", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"onPress": {"target": "Box", "component": "TestFields", "operation": "Nope"}}}]}])",
       {"Box", "'onPress'", "Nope"}},
      {"not JSON", R"([{"name": )", {"broken.json", "not valid JSON"}},
      {"number beyond a double", R"([{"name": "Box", "position": [1e999, 0, 0]}])", {"broken.json", "objects[0].position[0]", "1e999"}},
      {"number beyond a float", R"([{"name": "Box", "position": [0, 1e39, 0]}])", {"broken.json", "'Box'", "'position'", "finite"}},
      {"whole number past its field's range", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"count": 99999999999}}]}])",
       {"broken.json", "'Box'", "'count'", "out of range"}},
      {"number field past a float", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"speed": 1e39}}]}])",
       {"broken.json", "'Box'", "'speed'", "out of range"}},
      {"colour past a float", R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"tint": [1, 1e39, 0, 1]}}]}])",
       {"broken.json", "'Box'", "'tint'", "out of range"}},
      {"a whole-number field given a huge number", R"([{"name": "Box", "components": [{"type": "Text", "fields": {"fontSize": 1e10}}]}])",
       {"broken.json", "'Box'", "'fontSize'", "a whole number from -2147483648 to 2147483647, got 10000000000"}},
      {"a key given twice", R"([{"name": "Box", "name": "Other"}])", {"broken.json", "objects[0]", "\"name\" is given twice"}},
      // Counts that size memory or a frame's work have designer bounds.
      {"particles past the bound", R"([{"name": "Fx", "components": [{"type": "ParticleSystem", "fields": {"maxParticles": 2147483647}}]}])",
       {"broken.json", "'Fx'", "'maxParticles'", "from 0 to 10000"}},
      {"a burst past the bound", R"([{"name": "Fx", "components": [{"type": "ParticleSystem", "fields": {"burstCount": 2147483648}}]}])",
       {"broken.json", "'Fx'", "'burstCount'", "from 0 to 10000"}},
      {"a rate past the bound", R"([{"name": "Fx", "components": [{"type": "ParticleSystem", "fields": {"rateOverTime": 3.4e38}}]}])",
       {"broken.json", "'Fx'", "'rateOverTime'", "a number from 0 to 10000"}},
      {"quaternion of length 0", R"([{"name": "Box", "rotation": [0, 0, 0, 0]}])", {"broken.json", "'Box'", "'rotation'"}},
      {"objects nested 30,000 deep", "[" + NestedChildren(30000) + "]", {"broken.json", "nested deeper than 256 levels"}},
      {"field value nested 30,000 deep",
       R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"numbers": )" + NestedLists(30000) + "}}]}]",
       {"broken.json", "objects[0].components[0].fields.numbers", "nested deeper than 256 levels"}},
  };
  for (const auto& c : cases) {
    std::string err = LoadError(c.objects);
    for (const auto& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << c.name << ": '" << err << "' lacks " << m;
  }
}

TEST(SceneFileReading, NeedsNoEngineAndResolvesNothing) {
  // Background loads read on a worker thread: the description only names the types, fields and
  // templates that the builder looks up on the main thread. No engine exists here.
  SceneFileDesc s = ParseSceneText(
      R"({"name": "Plain", "objects": [{"name": "A", "template": "Props/Nowhere",
          "components": [{"type": "NoSuchType", "fields": {"anything": [1, 2]}}]}]})",
      "plain.json");
  ASSERT_EQ(s.objects.size(), 1u);
  EXPECT_EQ(s.objects[0].templatePath, "Props/Nowhere");
  ASSERT_EQ(s.objects[0].components.size(), 1u);
  EXPECT_EQ(s.objects[0].components[0].type, "NoSuchType");
  ASSERT_EQ(s.objects[0].components[0].fields.size(), 1u);
  EXPECT_EQ(s.objects[0].components[0].fields[0].first, "anything");
}

TEST_F(SceneFiles, SceneFolderLeavesOutEachBadFileWithOneErrorLine) {
  const std::string dir = testsupport::TempDir();
  const std::pair<std::string, std::string> files[] = {
      {"folder_good", R"({"name": "FolderGood", "buildIndex": 950, "objects": [{"name": "A"}]})"},
      {"folder_name_kind", R"({"name": 5})"},
      {"folder_assemble_kind", R"({"name": "FolderAssembleKind", "assemble": [1]})"},
      {"folder_assemble_text", R"({"name": "FolderAssembleText", "assemble": "Roads"})"},
      {"folder_position", R"({"name": "FolderPosition", "objects": [{"name": "A", "position": [1e999, 0, 0]}]})"},
      {"folder_index", R"({"name": "FolderIndex", "buildIndex": 99999999999})"},
      {"folder_deep", R"({"name": "FolderDeep", "objects": [)" + NestedChildren(30000) + "]}"},
      {"folder_truncated", R"({"name": "FolderTruncated", )"},
  };
  for (const auto& [stem, text] : files) std::ofstream(dir + "/" + stem + ".json") << text;
  Log::ClearCapture();
  SceneManager::RegisterSceneFolder(dir);
  EXPECT_TRUE(SceneManager::Exists("FolderGood"));
  EXPECT_EQ(SceneManager::NameOf(950), "FolderGood");
  EXPECT_EQ(Log::Count(LogLevel::Error, "folder_good"), 0u);
  for (const char* name : {"folder_name_kind", "FolderAssembleKind", "FolderAssembleText", "FolderPosition", "FolderIndex",
                           "FolderDeep", "FolderTruncated"})
    EXPECT_FALSE(SceneManager::Exists(name)) << name << " is left out";
  for (const auto& [stem, text] : files) {
    if (stem == "folder_good") continue;
    EXPECT_FALSE(SceneManager::Exists(stem)) << stem << " is left out";
    EXPECT_EQ(Log::Count(LogLevel::Error, dir + "/" + stem + ".json"), 1u) << stem << ": one error line naming the file";
  }
}

TEST_F(SceneFiles, TemplatesThatCannotBeBuiltAreErrorsNotCrashes) {
  const std::string dir = testsupport::TempDir();
  std::filesystem::create_directories(dir + "/Bad");
  std::ofstream(dir + "/Bad/Tower.json") << R"({"object": )" << NestedChildren(30000) << "}";
  std::ofstream(dir + "/Bad/Loop.json") << R"({"object": {"name": "Loop", "children": [{"name": "Again", "template": "Bad/Loop"}]}})";
  std::ofstream(dir + "/Bad/Kind.json") << R"({"object": {"name": "Kind", "scale": [1, "two", 3]}})";
  Resources::RegisterTemplateFolder(dir);
  const struct {
    const char* path;
    std::vector<std::string> mentions;
  } cases[] = {
      {"Bad/Tower", {"Tower.json", "nested deeper than 256 levels"}},
      {"Bad/Loop", {"Loop.json", "'Again'", "nest more than 32 deep", "Bad/Loop"}},
      {"Bad/Kind", {"Kind.json", "'Kind'", "'scale'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    size_t objectsBefore = scene().objects().size();
    Log::ClearCapture();
    EXPECT_EQ(Instantiate(Resources::LoadTemplate(c.path)), nullptr);
    RunFrames(1);  // half-built copies go at the end of the frame
    EXPECT_EQ(scene().objects().size(), objectsBefore) << "nothing of a failed copy stays";
    std::string err;
    for (auto& l : Log::Captured())
      if (l.level == LogLevel::Error) err = l.text;
    for (const auto& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << "'" << err << "' lacks " << m;
  }
}

TEST_F(SceneFiles, TemplateFoldersListInNameOrderAndCopiesAreNamedClones) {
  for (const char* p : {"testwheels/Wheel_10", "testwheels/Wheel_02", "testwheels/Wheel_01", "testwheels/sub/Deep", "testwheelsX/Other"})
    Resources::RegisterTemplate(p, [](Scene& s, Object* parent) {
      Object* o = s.CreateObject("built", parent);
      o->transform().SetLocalPosition({0, 0, 2});
      return o;
    });
  auto all = Resources::LoadAllTemplates("testwheels");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->name(), "Wheel_01");
  EXPECT_EQ(all[1]->name(), "Wheel_02");
  EXPECT_EQ(all[2]->name(), "Wheel_10");
  Object* anchor = CreateObject("Anchor");
  anchor->transform().SetPosition({5, 0, 0});
  Object* copy = Instantiate(all[0], anchor);
  EXPECT_EQ(copy->name(), "Wheel_01(Clone)");
  EXPECT_EQ(copy->parent(), anchor);
  EXPECT_NEAR(glm::distance(copy->transform().position(), Vec3(5, 0, 2)), 0, 1e-5) << "the template's local pose is kept";
  Object* placed = Instantiate(Resources::LoadTemplate("Props/Crate"), Vec3(0, 0, -4), AngleAxis(180, kUp));
  EXPECT_EQ(placed->name(), "Crate(Clone)");
  EXPECT_NEAR(glm::distance(placed->transform().position(), Vec3(0, 0, -4)), 0, 1e-5);
  EXPECT_EQ(placed->GetComponent<TestFields>()->awakeCount, 1);
  EXPECT_EQ(Resources::LoadTemplate("Props/Missing"), nullptr);
}

}  // namespace
