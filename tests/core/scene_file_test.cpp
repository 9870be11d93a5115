/*
 * Loads scene and template JSON into a running engine and checks the objects, components and
 * references that come out, or the error lines when the input is bad. TestFields supplies the
 * described fields that the JSON sets, and the SceneFiles fixture registers it together with the
 * fixture scenes, so a test starts by loading a scene by name. Failure tests write JSON to a
 * temporary folder, clear the log capture, trigger the load and then search the captured errors,
 * in that order, since the capture is shared by the cases of a test. One test stands apart: it
 * calls the parser directly, with no engine.
 */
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

// One member for each kind of value a scene file can set. The defaults differ from the values the
// EveryField scene is expected to give (count 0 against 7, mode A against C), so a field the
// loader skips shows up as a failed comparison.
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
  // Bound in JSON to a target, a component and an operation name. Calling it in the first test
  // must end up in Add on another object's component.
  BoundCall onPress;
  Mode mode = Mode::A;
  // Absent from Describe, so no scene file can set it. A value other than 0 therefore proves that
  // Add ran.
  int added = 0;
  // Counts wake-ups so that a component woken twice while a copy is built and changed can be told
  // from one woken once. Like the flag below it, this is not in the field table.
  int awakeCount = 0;
  bool sawTargetOnAwake = false;
  void Add(int n) { added += n; }
  // Notes whether a reference was already resolved at the moment of waking. A component whose
  // entry sets neither target nor self keeps sawTargetOnAwake false, so the flag means something
  // only for entries that give one of them.
  void OnAwake() override {
    ++awakeCount;
    sawTargetOnAwake = bool(target) || bool(self);
  }
  // These strings are the keys used in the JSON fixtures and in the error cases below, so renaming
  // one means changing those too. "cuont" must stay unlisted, because the tests rely on it being
  // an unknown field. Add is listed as an operation, which lets a bound call reach it by name.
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
  // The component type, template folder and assembly function are looked up by name when a scene
  // is built, so they have to be registered before a test loads one. "TestGenerated" creates an
  // object whose presence later shows that the function ran.
  void Register() override {
    EngineTest::Register();
    RegisterComponent<TestFields>("TestFields");
    Resources::RegisterTemplateFolder(testsupport::Fixture("core/resources"));
    SceneManager::RegisterAssembly("TestGenerated", [](Scene& s) { s.CreateObject("Generated"); });
    SceneManager::RegisterFile("EveryField", testsupport::UnusedBuildIndex(), testsupport::Fixture("core/every_field.json"));
    SceneManager::RegisterFile("Overrides", testsupport::UnusedBuildIndex(), testsupport::Fixture("core/overrides.json"));
  }
  // Writes a one-object scene with the given components JSON and tries to load it. The scene
  // "Broken" is registered once; each call rewrites its file.
  std::string LoadError(const std::string& objectsJson) {
    // The path starts empty in each test because GoogleTest builds a new fixture object per test,
    // so the registration happens on the first call within a test and is skipped on later ones.
    if (brokenPath.empty()) {
      brokenPath = testsupport::TempDir() + "/broken.json";
      SceneManager::RegisterFile("Broken", testsupport::UnusedBuildIndex(), brokenPath);
    }
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before LoadScene reads it. The argument is pasted in unchecked, which lets a case pass a
    // cut-off list and make the whole file invalid JSON.
    std::ofstream(brokenPath) << R"({"name": "Broken", "objects": )" << objectsJson << "}";
    // Without this, the loop below would return the first error of an earlier case.
    Log::ClearCapture();
    SceneManager::LoadScene("Broken");
    EXPECT_EQ(SceneManager::activeName(), "Test") << "a broken scene leaves the current one running";
    for (auto& l : Log::Captured())
      if (l.level == LogLevel::Error) return l.text;
    // With no error logged the caller gets an empty text, and each of its expected mentions is
    // then reported as lacking.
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
  // Comparing the forward vector checks the rotation by its effect: a quaternion and its negation
  // turn an object the same way, yet would differ if compared by component.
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
  // The index depends on depth-first creation, a parent's children coming before the next root. An
  // object added to the fixture ahead of "Other" shifts it.
  Object* other = scene().objects()[3].get();  // Holder, Child, Grandchild, Other, ...
  EXPECT_EQ(other->name(), "Other");
  EXPECT_EQ(f->other.Get(), other->GetComponent<TestFields>());
  // The reference resolved to a component that is switched off, so lookup must not skip disabled
  // ones.
  EXPECT_FALSE(f->other->enabled());
  // The checks after this read through the pointer, so the test has to stop here if the template
  // did not resolve.
  ASSERT_TRUE(f->prop);
  EXPECT_EQ(f->prop->path(), "Props/Crate");
  EXPECT_EQ(f->numbers, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(f->points.size(), 2u);
  EXPECT_EQ(f->points[1].Get(), child);
  EXPECT_EQ(f->mode, Mode::C);
  // The other component's counter starts at 0, and the bound argument 5 goes through Add, giving 0
  // + 5 = 5.
  f->onPress.Call();
  EXPECT_EQ(f->other->added, 5);
  EXPECT_TRUE(f->sawTargetOnAwake) << "awake comes after every field is set";
  EXPECT_EQ(f->awakeCount, 1);
  EXPECT_EQ(child->FindChild("Loose")->parent(), child) << "flat entries attach to their parent path";
  EXPECT_NE(Find("Generated"), nullptr) << "the assembly function ran";
  Object* crate = Find("Crate Here");
  ASSERT_NE(crate, nullptr);
  EXPECT_NEAR(crate->transform().position().z, 9, 1e-5);
  // The copy of the template carries its own TestFields, whose reference to "Lid" has to land on
  // this copy's child and not on another object.
  auto* cf = crate->GetComponent<TestFields>();
  EXPECT_EQ(cf->count, 3);
  EXPECT_EQ(cf->below.Get(), crate->FindChild("Lid")) << "template paths resolve inside the copy";
}

// The shelf template (fixtures/core/resources/Props/Shelf.json) copied plainly and with every
// kind of change: the copy's own keys, its components' fields, children by path, added parts.
TEST_F(SceneFiles, TemplateCopiesTakeTheirEntrysChanges) {
  SceneManager::LoadScene("Overrides");
  ASSERT_EQ(SceneManager::activeName(), "Overrides");
  // Gives an object's TestFields in component order, and an empty list for a null object, so a
  // size check reports a missing object instead of reading through null.
  auto fields = [](Object* o) { return o ? o->GetComponents<TestFields>() : std::vector<TestFields*>{}; };
  // Two unchanged copies get identical checks. If the changes made for "Changed" were written into
  // the shared template, a copy built after it would show them, for example count 100 where 1 is
  // expected.
  for (const char* name : {"Plain", "Plain Again"}) {
    SCOPED_TRACE(name);
    Object* plain = Find(name);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->tag(), "Shelf");
    EXPECT_FALSE(plain->isStatic());
    auto f = fields(plain);
    ASSERT_EQ(f.size(), 2u) << "a changed copy leaves the template as it was";
    EXPECT_EQ(f[0]->count, 1);
    EXPECT_FALSE(f[1]->enabled());
    Object* board = plain->FindChild("Board");
    ASSERT_NE(board, nullptr);
    // The template's Board is inactive. The changed copy below expects the same child, renamed
    // Plank, to be active, so this fixes the starting point for that comparison.
    EXPECT_FALSE(board->activeSelf());
    EXPECT_EQ(fields(board->FindChild("Knob"))[0]->count, 20);
    EXPECT_NE(plain->FindChild("Crate/Lid"), nullptr);
  }

  Object* changed = Find("Changed");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->tag(), "Untagged") << "a key given as its default still replaces the template's";
  EXPECT_TRUE(changed->isStatic());
  EXPECT_NEAR(changed->transform().position().x, 5, 1e-5);
  // Compared with the plain copies, the first component goes from count 1 to 100, the second from
  // disabled to enabled, and a third exists that the template does not have.
  auto f = fields(changed);
  ASSERT_EQ(f.size(), 3u) << "entries match the template's components of their type in order; a third is added";
  EXPECT_EQ(f[0]->count, 100);
  EXPECT_EQ(f[0]->label, "shelf") << "fields the entry leaves out keep the template's value";
  EXPECT_EQ(f[0]->target.Get(), Find("Plain")) << "a change's paths start at the scene's roots";
  EXPECT_TRUE(f[1]->enabled());
  EXPECT_EQ(f[1]->label, "second");
  EXPECT_EQ(f[1]->count, 2);
  EXPECT_EQ(f[2]->count, 3);

  EXPECT_EQ(changed->FindChild("Board"), nullptr) << "renamed";
  Object* plank = changed->FindChild("Plank");
  ASSERT_NE(plank, nullptr);
  EXPECT_TRUE(plank->activeInHierarchy());
  EXPECT_NEAR(plank->transform().localPosition().y, 3, 1e-5);
  // The renamed child still has a single TestFields, so its entry changed the existing component
  // or left it in place and did not append another.
  auto pf = fields(plank);
  ASSERT_EQ(pf.size(), 1u);
  EXPECT_EQ(pf[0]->count, 10);
  EXPECT_EQ(pf[0]->self.Get(), plank);
  Object* knob = plank->FindChild("Knob");
  EXPECT_EQ(pf[0]->target.Get(), knob) << "'./' starts at the changed object";
  ASSERT_NE(knob, nullptr);
  EXPECT_TRUE(knob->isStatic());
  // The plain copies have 20 here. The changed value lies two levels down, under a child that was
  // itself renamed.
  EXPECT_EQ(fields(knob)[0]->count, 21);
  EXPECT_EQ(f[0]->below.Get(), knob) << "the template's own references follow a renamed child";

  Object* top = changed->FindChild("Crate/Top");
  ASSERT_NE(top, nullptr) << "a child path reaches into a template inside the template";
  // The crate inside the shelf has its own reference to its lid. Renaming the lid to "Top" through
  // the outer copy must leave that inner reference pointing at the same object.
  EXPECT_EQ(fields(changed->FindChild("Crate"))[0]->below.Get(), top);
  Object* extra = changed->FindChild("Extra");
  ASSERT_NE(extra, nullptr) << "a child entry without \"child\" is a new child";
  EXPECT_EQ(fields(extra)[0]->self.Get(), changed);

  // Walks the whole scene, changed and plain copies alike. Components that are disabled or sit on
  // inactive objects are left out, and a count above 1 would mean something woke more than once
  // while its entry was being applied.
  for (auto& o : scene().objects())
    for (TestFields* t : fields(o.get()))
      if (t->enabled() && o->activeInHierarchy()) {
        EXPECT_EQ(t->awakeCount, 1) << o->Path();
      }
}

// Objects each the only child of the one before, `depth` deep.
std::string NestedChildren(int depth) {
  // The first loop opens the objects and the second closes them, so a depth of 2 gives an outer
  // "d" whose list holds an inner "d" with an empty list. Each step adds two levels of JSON, an
  // object and an array.
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"name": "d", "children": [)";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}
// A list holding a list holding ... a number, `depth` deep.
std::string NestedLists(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

// One bad "objects" list and the pieces of text its error has to contain. The name appears just in
// the failure output.
struct ErrorCase {
  std::string name;
  std::string objects;
  std::vector<std::string> mentions;
};

TEST_F(SceneFiles, ErrorsNameTheFileTheObjectAndTheField) {
  // Mentions are fragments, so wording may change around them. Near neighbours here fail for
  // different reasons: 1e999 does not fit a double and is reported by its JSON path, while 1e39
  // fits a double but exceeds the largest float, about 3.4e38, and is reported by object and
  // field. List items count from 0, so in [1, 2.5] the bad one is "item 1".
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
      {"quaternion of length 0", R"([{"name": "Box", "rotation": [0, 0, 0, 0]}])", {"broken.json", "'Box'", "'rotation'"}},
      {"objects nested 30,000 deep", "[" + NestedChildren(30000) + "]", {"broken.json", "nested deeper than 256 levels"}},
      {"template copy of a missing template", R"([{"name": "Box", "template": "Props/Gone"}])",
       {"broken.json", "'Box'", "'template'", "Props/Gone"}},
      {"change of a child the copy lacks", R"([{"name": "S", "template": "Props/Shelf", "children": [{"child": "Bored"}]}])",
       {"broken.json", "'S'", "'child'", "'Bored'"}},
      {"change of a child's unknown field",
       R"([{"name": "S", "template": "Props/Shelf", "children": [{"child": "Board", "components": [{"type": "TestFields", "fields": {"cuont": 1}}]}]}])",
       {"broken.json", "'Board'", "'cuont'"}},
      {"change of a child's field of the wrong kind",
       R"([{"name": "S", "template": "Props/Shelf", "children": [{"child": "Board/Knob", "components": [{"type": "TestFields", "fields": {"count": "x"}}]}]}])",
       {"broken.json", "'S/Board/Knob'", "'count'"}},
      {"child outside a template copy", R"([{"name": "Box", "children": [{"child": "Lid"}]}])",
       {"broken.json", "'Lid'", "'child'", "template copy"}},
      {"child and template at once", R"([{"name": "S", "template": "Props/Shelf", "children": [{"child": "Board", "template": "Props/Crate"}]}])",
       {"broken.json", "'Board'", "not both"}},
      {"static that is not a flag", R"([{"name": "Box", "static": 1}])", {"broken.json", "'Box'", "'static'"}},
      {"field value nested 30,000 deep",
       R"([{"name": "Box", "components": [{"type": "TestFields", "fields": {"numbers": )" + NestedLists(30000) + "}}]}]",
       {"broken.json", "objects[0].components[0].fields.numbers", "nested deeper than 256 levels"}},
  };
  // The cases share one engine. That works because LoadError expects "Test" to remain the active
  // scene after each failure and clears the log before each load.
  for (const auto& c : cases) {
    std::string err = LoadError(c.objects);
    for (const auto& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << c.name << ": '" << err << "' lacks " << m;
  }
}

// A plain TEST, so nothing is registered. The unknown type and the missing template used here
// would fail a scene load, as the error cases above show, yet the parser has to accept both.
TEST(SceneFileReading, NeedsNoEngineAndResolvesNothing) {
  // Background loads read on a worker thread: the description only names the types, fields and
  // templates that the builder looks up on the main thread. No engine exists here.
  SceneFileDesc s = ParseSceneText(
      R"({"name": "Plain", "objects": [{"name": "A", "template": "Props/Nowhere", "static": true,
          "components": [{"type": "NoSuchType", "fields": {"anything": [1, 2]}}],
          "children": [{"child": "Deep/Er", "name": "Renamed", "active": false}]}]})",
      "plain.json");
  ASSERT_EQ(s.objects.size(), 1u);
  EXPECT_EQ(s.objects[0].templatePath, "Props/Nowhere");
  ASSERT_EQ(s.objects[0].components.size(), 1u);
  EXPECT_EQ(s.objects[0].components[0].type, "NoSuchType");
  // Fields are kept as name and value pairs, unchecked, because the parser has no field table to
  // compare "anything" with.
  ASSERT_EQ(s.objects[0].components[0].fields.size(), 1u);
  EXPECT_EQ(s.objects[0].components[0].fields[0].first, "anything");
  EXPECT_TRUE(s.objects[0].hasStatic && s.objects[0].isStatic);
  EXPECT_FALSE(s.objects[0].hasTag) << "a copy keeps the template's tag unless the entry gives one";
  ASSERT_EQ(s.objects[0].children.size(), 1u);
  const ObjectDesc& change = s.objects[0].children[0];
  EXPECT_EQ(change.childPath, "Deep/Er");
  EXPECT_EQ(change.name, "Renamed");
  // Presence is recorded apart from the value. Without hasActive, a change that says false and one
  // that says nothing about it could not be handled differently when applied to a copy.
  EXPECT_TRUE(change.hasActive && !change.active);
  EXPECT_FALSE(change.hasPosition);
}

TEST_F(SceneFiles, SceneFolderLeavesOutEachBadFileWithOneErrorLine) {
  const std::string dir = testsupport::TempDir();
  // Each pair is a file stem and its text. Stem and scene name differ on purpose, so the test can
  // look for a bad file under both. Apart from folder_good, each file is broken in its own way,
  // and none may stop the good one from being registered.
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
  // Cleared just before the scan, so the counts below cover the folder registration alone.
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
    // A file whose name could not be read must not be registered under its file name instead.
    EXPECT_FALSE(SceneManager::Exists(stem)) << stem << " is left out";
    EXPECT_EQ(Log::Count(LogLevel::Error, dir + "/" + stem + ".json"), 1u) << stem << ": one error line naming the file";
  }
}

TEST_F(SceneFiles, TemplatesThatCannotBeBuiltAreErrorsNotCrashes) {
  const std::string dir = testsupport::TempDir();
  std::filesystem::create_directories(dir + "/Bad");
  std::ofstream(dir + "/Bad/Tower.json") << R"({"object": )" << NestedChildren(30000) << "}";
  // The template lists itself as a child, the shortest possible ring.
  std::ofstream(dir + "/Bad/Loop.json") << R"({"object": {"name": "Loop", "children": [{"name": "Again", "template": "Bad/Loop"}]}})";
  std::ofstream(dir + "/Bad/Kind.json") << R"({"object": {"name": "Kind", "scale": [1, "two", 3]}})";
  // Ping and Pong hold each other, a ring that neither file shows by itself. The expected report
  // traces it as Pong, Ping, Pong even though the copy is started from Ping.
  std::ofstream(dir + "/Bad/Ping.json") << R"({"object": {"name": "Ping", "children": [{"template": "Bad/Pong"}]}})";
  std::ofstream(dir + "/Bad/Pong.json") << R"({"object": {"name": "Pong", "children": [{"name": "Back", "template": "Bad/Ping"}]}})";
  // A long chain without a ring still stops.
  for (int i = 0; i < 40; ++i)
    std::ofstream(dir + "/Bad/Chain" + std::to_string(i) + ".json")
        << R"({"object": {"name": "C", "children": [{"template": "Bad/Chain)" << i + 1 << R"("}]}})";
  // Chain0 holds Chain1 and so on down to this one, 40 steps of nesting without a repeat. Ring
  // detection finds nothing there, so the limit of 32 has to stop it.
  std::ofstream(dir + "/Bad/Chain40.json") << R"({"object": {"name": "End"}})";
  Resources::RegisterTemplateFolder(dir);
  const struct {
    const char* path;
    std::vector<std::string> mentions;
  } cases[] = {
      {"Bad/Tower", {"Tower.json", "nested deeper than 256 levels"}},
      {"Bad/Loop", {"Loop.json", "'Again'", "'template'", "contains itself (Bad/Loop -> Bad/Loop)"}},
      {"Bad/Ping", {"Ping.json", "'Bad/Pong'", "contains itself (Bad/Pong -> Bad/Ping -> Bad/Pong)"}},
      {"Bad/Chain0", {"'template'", "nest more than 32 deep"}},
      {"Bad/Kind", {"Kind.json", "'Kind'", "'scale'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Taken afresh for each case, so leftovers are charged to the template that caused them.
    size_t objectsBefore = scene().objects().size();
    Log::ClearCapture();
    EXPECT_EQ(Instantiate(Resources::LoadTemplate(c.path)), nullptr);
    RunFrames(1);  // half-built copies go at the end of the frame
    EXPECT_EQ(scene().objects().size(), objectsBefore) << "nothing of a failed copy stays";
    // The loop has no early exit, so this ends up as the last error logged, unlike LoadError,
    // which returns the first.
    std::string err;
    for (auto& l : Log::Captured())
      if (l.level == LogLevel::Error) err = l.text;
    for (const auto& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << "'" << err << "' lacks " << m;
  }
}

TEST_F(SceneFiles, TemplateFoldersListInNameOrderAndCopiesAreNamedClones) {
  for (const char* p : {"testwheels/Wheel_10", "testwheels/Wheel_02", "testwheels/Wheel_01", "testwheels/sub/Deep", "testwheelsX/Other"})
    Resources::RegisterTemplate(p, [](Scene& s, Object* parent) {
      // The name "built" must not survive: templates and their copies are named after the last
      // part of the registered path.
      Object* o = s.CreateObject("built", parent);
      o->transform().SetLocalPosition({0, 0, 2});
      return o;
    });
  // Five templates are registered out of order and three come back. "testwheels/sub/Deep" lies a
  // folder further down, and "testwheelsX/Other" merely begins with the same letters, so matching
  // on the bare prefix would wrongly include it.
  auto all = Resources::LoadAllTemplates("testwheels");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0]->name(), "Wheel_01");
  EXPECT_EQ(all[1]->name(), "Wheel_02");
  EXPECT_EQ(all[2]->name(), "Wheel_10");
  Object* anchor = CreateObject("Anchor");
  anchor->transform().SetPosition({5, 0, 0});
  // The anchor is at x 5 and the template sets a local z of 2, so the copy's world position is (5,
  // 0, 2).
  Object* copy = Instantiate(all[0], anchor);
  EXPECT_EQ(copy->name(), "Wheel_01(Clone)");
  EXPECT_EQ(copy->parent(), anchor);
  EXPECT_NEAR(glm::distance(copy->transform().position(), Vec3(5, 0, 2)), 0, 1e-5) << "the template's local pose is kept";
  // This form takes a world position and rotation in place of a parent. "Props/Crate" comes from
  // the fixture folder added in Register.
  Object* placed = Instantiate(Resources::LoadTemplate("Props/Crate"), Vec3(0, 0, -4), AngleAxis(180, kUp));
  EXPECT_EQ(placed->name(), "Crate(Clone)");
  EXPECT_NEAR(glm::distance(placed->transform().position(), Vec3(0, 0, -4)), 0, 1e-5);
  EXPECT_EQ(placed->GetComponent<TestFields>()->awakeCount, 1);
  EXPECT_EQ(Resources::LoadTemplate("Props/Missing"), nullptr);
}

}  // namespace
