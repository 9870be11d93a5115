// Field tables read back: every field of every registered component gives a value that a scene
// file could set again, computed fields are refused in files, and values print as files write
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

// Compares two values with some slack for numbers, going down into lists and maps. The tolerance
// is 0.001 up to a size of 1 and grows with b beyond that: against 1000 a difference of up to 1
// passes.
bool Near(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return std::abs(a.number() - b.number()) <= 1e-3 * std::max(1.0, std::abs(b.number()));
  if (a.isList() && b.isList()) {
    if (a.list().size() != b.list().size()) return false;
    for (size_t i = 0; i < a.list().size(); ++i)
      if (!Near(a.list()[i], b.list()[i])) return false;
    return true;
  }
  if (a.isMap() && b.isMap()) {
    // With equal sizes, finding each key of a in b is enough to show that both have the same keys.
    if (a.map().size() != b.map().size()) return false;
    for (const auto& [k, v] : a.map())
      if (!b.Find(k) || !Near(v, *b.Find(k))) return false;
    return true;
  }
  // Everything else, including two values of different kinds, is equal only if it prints the same.
  return SceneText(a) == SceneText(b);
}

// The game's components too: the shell's tables are read like the engine's.
class FieldTables : public testsupport::GameTest {
 protected:
  void Register() override {
    GameTest::Register();
    computedScene = testsupport::TempDir() + "/computed.json";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the scene is registered with its path.
    std::ofstream(computedScene) << R"({"name": "ComputedFieldScene", "objects": [
      {"name": "Volume", "components": [{"type": "Slider", "fields": {"normalizedValue": 0.5}}]}]})";
    SceneManager::RegisterFile("ComputedFieldScene", -1, computedScene);
  }
  std::string computedScene;
};

// Each component that can be created gets its own object under Holder. Every field is read, set to
// what it read, and read again. The objects stay in the scene, so the part after the loop can
// refer to one of them by path.
TEST_F(FieldTables, EveryFieldOfEveryComponentReadsBackAsAFileWouldSetIt) {
  Object* holder = scene().CreateObject("Holder");
  Object* target = scene().CreateObject("Target");
  FieldContext ctx;
  ctx.resolve = [](const std::string& path) { return Find(path); };
  size_t checked = 0;
  for (const std::string& name : ComponentRegistry::Names()) {
    const TypeInfo* t = ComponentRegistry::Find(name);
    // Types without a create function cannot be made by name, so there is no instance to read
    // from.
    if (!t->create) continue;
    Object* o = scene().CreateObject("Of " + name, holder);
    Component* c = o->AddComponentByName(name);
    ASSERT_NE(c, nullptr) << name;
    for (const FieldInfo& f : t->fields) {
      SCOPED_TRACE(name + "." + f.name);
      ASSERT_TRUE(f.get) << "every field can be read back";
      // Read before the readOnly check, so computed fields are read as well, only never set.
      Value before = f.get(*c);
      if (f.readOnly) continue;
      // What it reads is what a file would write: setting it again changes nothing.
      EXPECT_NO_THROW(f.set(*c, before, ctx)) << SceneText(before);
      EXPECT_TRUE(Near(f.get(*c), before)) << SceneText(f.get(*c)) << " vs " << SceneText(before);
      ++checked;
    }
  }
  // Keeps the test from passing when the registry is empty or nearly all fields are skipped.
  EXPECT_GT(checked, 50u);

  // References read as the path a file gives.
  const TypeInfo* button = ComponentRegistry::Find("Button");
  Object* b = scene().CreateObject("Buy", target);
  Component* bc = b->AddComponentByName("Button");
  button->FindField("targetGraphic")->set(*bc, Value("Holder/Of Text"), ctx);
  EXPECT_EQ(SceneText(button->FindField("targetGraphic")->get(*bc)), "\"Holder/Of Text\"");
  // Keys go in as target, component, operation and print sorted as component, operation, target,
  // so the expected text below differs in order.
  Value call = Value::Map{{"target", "Target/Buy"}, {"component", "Button"}, {"operation", "Press"}};
  button->FindField("onClick")->set(*bc, Value::List{call}, ctx);
  EXPECT_EQ(SceneText(button->FindField("onClick")->get(*bc)),
            R"([{"component": "Button", "operation": "Press", "target": "Target/Buy"}])");
}

// The file gives a well-formed number for a computed field. That single refused field stops the
// whole scene from loading, and the active scene stays.
TEST_F(FieldTables, ComputedFieldsAreRefusedInFiles) {
  SceneManager::LoadScene("ComputedFieldScene");
  EXPECT_EQ(SceneManager::activeName(), "Test") << "the scene does not load";
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "'normalizedValue' is computed by the component and cannot be set"));
}

// Needs no scene or fixture. NaN prints as null because JSON has no way to write it, and map keys
// print sorted whatever order they were given in.
TEST(SceneText, ValuesPrintAsSceneFilesWriteThem) {
  struct Case {
    Value v;
    const char* text;
  };
  const Case cases[] = {
      {Value(), "null"},
      {Value(true), "true"},
      {Value(int64_t(-7)), "-7"},
      {Value(double(0.1f)), "0.1"},  // a float's shortest text, not 0.100000001
      {Value(0.1), "0.1"},
      {Value(1e300), "1e+300"},
      {Value(std::nan("")), "null"},
      {Value("say \"hi\"\n\t\x01"), R"("say \"hi\"\n\t\u0001")"},
      {Value(Value::List{1, 2.5, "x"}), R"([1, 2.5, "x"])"},
      {Value(Value::Map{{"b", Value::List{}}, {"a", Value()}}), R"({"a": null, "b": []})"},
  };
  for (const auto& c : cases) EXPECT_EQ(SceneText(c.v), c.text);
}

}  // namespace
