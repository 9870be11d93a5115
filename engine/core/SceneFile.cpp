/*
 * Turns scene and template JSON into descriptions, and descriptions into live objects. Parsing
 * looks only at the text and touches no scene; building first checks each outside name an entry
 * uses, then creates objects and components, and sets fields last, so that a field may refer to an
 * object standing later in the file. An entry that copies a template builds it through Resources
 * and then applies its own keys on top. Waking is a separate step: take NextCreationIndex before
 * building and give it to AwakeCreatedSince afterwards. Failures in the content are thrown as
 * SceneFileError with the file's name in front.
 */
#include "engine/core/SceneFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "engine/core/JsonValue.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// A template whose file names itself (or a ring of them) would build forever: the paths being
// built are kept, and a chain that is merely long stops at a depth.
constexpr int kMaxTemplateNesting = 32;
// BuildTemplate adds a path before it builds and removes it on leaving, so between builds the list
// is empty.
std::vector<std::string> g_templatesBuilding;  // builds run on the main thread only

[[noreturn]] void Fail(const std::string& file, const std::string& object, const std::string& what) {
  throw SceneFileError(file + ": object '" + object + "': " + what);
}

// Numbers that must fit a float: finite, and within its range before narrowing.
bool ReadFloats(const Json& j, size_t count, float* out) {
  // On false, out may be partly written: [1, 2, "x"] stores two numbers before it fails, so
  // callers use out only after true.
  if (!j.is_array() || j.size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!j[i].is_number()) return false;
    double d = j[i].get<double>();
    if (!std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max())) return false;
    out[i] = float(d);
  }
  return true;
}

Vec3 ReadVec3(const Json& j, const std::string& file, const std::string& obj, const char* key) {
  float n[3];
  if (!ReadFloats(j, 3, n)) Fail(file, obj, std::string("field '") + key + "': expected a list of 3 finite numbers");
  return {n[0], n[1], n[2]};
}

// Four numbers are a quaternion in the order x, y, z, w, while the constructor takes w first.
// Everything else goes to the reader for three Euler angles, which also reports the error.
Quat ReadRotation(const Json& j, const std::string& file, const std::string& obj) {
  float q[4];
  if (!ReadFloats(j, 4, q)) return QuatFromEuler(ReadVec3(j, file, obj, "rotation"));
  Quat r(q[3], q[0], q[1], q[2]);
  float len = glm::length(r);
  // Written as "not greater" so that a NaN length fails too. Four finite but huge numbers can
  // still overflow to an infinite length, hence the second test.
  if (!(len > 1e-6f) || !std::isfinite(len)) Fail(file, obj, "field 'rotation': a quaternion needs a length above 0");
  // Files need not hold unit quaternions: [0, 3, 0, 4] has length 5 and becomes [0, 0.6, 0, 0.8].
  return r / len;
}

// The key must be present, as callers test with contains() first, and fail must throw, since the
// code after it relies on v being a text. The result refers into j and is valid only as long as j
// is.
const std::string& Text(const Json& j, const char* key, const std::function<void()>& fail) {
  const Json& v = j[key];
  if (!v.is_string()) fail();
  return v.get_ref<const std::string&>();
}

// A key missing from this list is refused by ParseObject, so a new key has to be added here as
// well as read there.
const std::vector<std::string> kObjectKeys = {"name",     "tag",    "active",     "static",  "position", "rotation",
                                              "scale",    "template", "child",    "parent",  "components", "children"};

// The type is read before the other keys so that later errors can name the component. Whether the
// type exists, and has these fields, is left to Check.
ComponentDesc ParseComponent(const Json& cj, const std::string& file, const std::string& label) {
  ComponentDesc c;
  if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
    Fail(file, label, "a component entry needs a \"type\" text");
  c.type = cj["type"].get<std::string>();
  for (auto it = cj.begin(); it != cj.end(); ++it)
    if (it.key() != "type" && it.key() != "fields" && it.key() != "enabled")
      Fail(file, label, "component '" + c.type + "': unknown key '" + it.key() + "'");
  if (cj.contains("enabled")) {
    if (!cj["enabled"].is_boolean()) Fail(file, label, c.type + ": field 'enabled': expected a flag");
    c.enabled = cj["enabled"].get<bool>();
    // Remembered apart from the value, because BuildObjects switches a component back on only when
    // the entry really says so.
    c.hasEnabled = true;
  }
  if (cj.contains("fields")) {
    if (!cj["fields"].is_object()) Fail(file, label, c.type + ": \"fields\" must be a JSON object");
    for (auto it = cj["fields"].begin(); it != cj["fields"].end(); ++it) {
      // The conversion error does not know where it happened, so the object, component type and
      // field name are added here.
      try {
        c.fields.emplace_back(it.key(), ToValue(it.value()));
      } catch (const JsonError& e) {
        Fail(file, label, c.type + ": field '" + it.key() + "': " + e.what());
      }
    }
  }
  return c;
}

// Reads one object entry into its description. Only the file's own content is checked here:
// this runs on a loader thread, so component types and templates are resolved when building.
// inCopy: the entry is a child entry of a template copy (or of a changed child of one), where
// "child" may name what it changes.
ObjectDesc ParseObject(const Json& j, const std::string& file, const std::string& pathSoFar, bool inCopy) {
  ObjectDesc o;
  // Used in messages as long as the entry has no usable label of its own.
  const std::string under = pathSoFar.empty() ? "the top level" : "'" + pathSoFar + "'";
  if (!j.is_object()) throw SceneFileError(file + ": an object entry under " + under + " is not a JSON object");
  if (j.contains("name"))
    o.name = Text(j, "name", [&] { throw SceneFileError(file + ": an object under " + under + " has a name that is not a text"); });
  if (j.contains("template"))
    o.templatePath = Text(j, "template", [&] { Fail(file, o.name, "field 'template': expected a template path"); });
  if (j.contains("child")) {
    o.childPath = Text(j, "child", [&] { Fail(file, o.name, "field 'child': expected a path below the copy"); });
    // The order of these tests decides which message is given; after this one childPath is not
    // empty and can stand for the object in the messages below.
    if (o.childPath.empty()) Fail(file, o.name, "field 'child': expected a path below the copy");
    if (!inCopy) Fail(file, o.childPath, "field 'child': only a child entry of a template copy can name a child to change");
    if (!o.templatePath.empty()) Fail(file, o.childPath, "an entry either changes a child or copies a template, not both");
    if (j.contains("parent")) Fail(file, o.childPath, "field 'parent': a changed child stays where the template has it");
  }
  if (o.name.empty() && o.templatePath.empty() && o.childPath.empty())
    throw SceneFileError(file + ": an object under " + under + " has no name");
  // What messages call this entry: the child it changes, else its name, else the template it
  // copies. It is also the entry's part of the path handed to its children.
  const std::string label = !o.childPath.empty() ? o.childPath : o.name.empty() ? o.templatePath : o.name;
  // A misspelt key such as "positon" stops the load here instead of being silently ignored.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
      Fail(file, label, "unknown key '" + it.key() + "'");
  // The has... flags from here on record which keys were written, so that Configure can tell a
  // given default from a key left out.
  if (j.contains("tag")) {
    o.tag = Text(j, "tag", [&] { Fail(file, label, "field 'tag': expected a text"); });
    o.hasTag = true;
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) Fail(file, label, "field 'active': expected a flag (true or false)");
    o.active = j["active"].get<bool>();
    o.hasActive = true;
  }
  if (j.contains("static")) {
    if (!j["static"].is_boolean()) Fail(file, label, "field 'static': expected a flag (true or false)");
    o.isStatic = j["static"].get<bool>();
    o.hasStatic = true;
  }
  if (j.contains("position")) {
    o.position = ReadVec3(j["position"], file, label, "position");
    o.hasPosition = true;
  }
  if (j.contains("rotation")) {
    o.rotation = ReadRotation(j["rotation"], file, label);
    o.hasRotation = true;
  }
  if (j.contains("scale")) {
    o.scale = ReadVec3(j["scale"], file, label, "scale");
    o.hasScale = true;
  }
  if (j.contains("parent"))
    o.parentPath = Text(j, "parent", [&] { Fail(file, label, "field 'parent': expected an object path"); });
  if (j.contains("components")) {
    if (!j["components"].is_array()) Fail(file, label, "field 'components': expected a list");
    for (auto& cj : j["components"]) o.components.push_back(ParseComponent(cj, file, label));
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) Fail(file, label, "field 'children': expected a list");
    // Set afresh at each level and not inherited: if a copy gains a new plain object "Rack",
    // entries directly under the copy may use "child", but those under "Rack" may not.
    const bool childrenInCopy = !o.templatePath.empty() || !o.childPath.empty();
    for (auto& cj : j["children"])
      o.children.push_back(ParseObject(cj, file, pathSoFar.empty() ? label : pathSoFar + "/" + label, childrenInCopy));
  }
  return o;
}

Json ParseFileJson(const std::string& text, const std::string& file) {
  try {
    return ParseJson(text);
  } catch (const JsonError& e) {
    throw SceneFileError(file + ": " + e.what());
  }
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneFileError(path + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Entries are read in file order and kept in it, which BuildObjects relies on when one entry names
// an earlier one as its parent.
SceneFileDesc ParseScene(const std::string& text, const std::string& file) {
  Json j = ParseFileJson(text, file);
  SceneFileDesc s;
  s.file = file;
  if (!j.is_object()) throw SceneFileError(file + ": the top level must be a JSON object");
  if (j.contains("name")) s.name = Text(j, "name", [&] { throw SceneFileError(file + ": \"name\" must be a text"); });
  if (j.contains("buildIndex")) {
    const Json& b = j["buildIndex"];
    // The whole-number test comes first, so 2.5 or a text never reaches the conversion. The value
    // is compared as 64 bits before narrowing: with a 32-bit int, 2147483648 is one too many and
    // is refused.
    if (!b.is_number_integer() || b.get<int64_t>() < 0 || b.get<int64_t>() > std::numeric_limits<int>::max())
      throw SceneFileError(file + ": \"buildIndex\" must be a whole number from 0 to " +
                           std::to_string(std::numeric_limits<int>::max()));
    s.buildIndex = int(b.get<int64_t>());
  }
  if (j.contains("assemble")) {
    const Json& a = j["assemble"];
    if (!a.is_array()) throw SceneFileError(file + ": \"assemble\" must be a list of assembly names");
    for (size_t i = 0; i < a.size(); ++i) {
      if (!a[i].is_string())
        throw SceneFileError(file + ": \"assemble\" item " + std::to_string(i) + ": expected a text, got " + a[i].type_name());
      s.assemble.push_back(a[i].get<std::string>());
    }
  }
  if (j.contains("objects")) {
    if (!j["objects"].is_array()) throw SceneFileError(file + ": \"objects\" must be a list");
    // Top-level entries start with an empty path and are not inside a copy, so "child" is refused
    // on them.
    for (auto& o : j["objects"]) s.objects.push_back(ParseObject(o, file, "", false));
  }
  return s;
}

// The object is read like a top-level scene entry, so it may itself copy another template, but it
// may not use "child".
ObjectDesc ParseTemplate(const std::string& text, const std::string& file) {
  Json j = ParseFileJson(text, file);
  if (!j.is_object() || !j.contains("object")) throw SceneFileError(file + ": a template file holds one object under \"object\"");
  return ParseObject(j["object"], file, "", false);
}

// A reader never lets the JSON library's own errors out: every failure is a SceneFileError
// that names the file.
template <class F>
auto Guarded(const std::string& file, F&& parse) {
  try {
    return parse();
  } catch (const SceneFileError&) {
    // Passed on unchanged, because it carries the file name already and would otherwise show it
    // twice.
    throw;
  } catch (const std::exception& e) {
    throw SceneFileError(file + ": " + e.what());
  }
}

// Everything a description names outside itself: component types, their fields, templates.
void Check(const ObjectDesc& o, const std::string& file) {
  // Runs over the whole tree before BuildObjects creates anything, so a wrong type, field or
  // template name is reported with no object made. Paths in "child" and "parent" are not looked
  // at, since they can be followed only once the objects exist.
  const std::string& label = !o.childPath.empty() ? o.childPath : o.name.empty() ? o.templatePath : o.name;
  if (!o.templatePath.empty() && !Resources::LoadTemplate(o.templatePath))
    Fail(file, label, "field 'template': no template at '" + o.templatePath + "'");
  for (const ComponentDesc& c : o.components) {
    const TypeInfo* t = ComponentRegistry::Find(c.type);
    if (!t) Fail(file, label, "unknown component '" + c.type + "'");
    if (!t->create) Fail(file, label, "component '" + c.type + "' cannot be created (abstract)");
    for (const auto& [field, value] : c.fields)
      if (!t->FindField(field)) Fail(file, label, c.type + ": unknown field '" + field + "'");
  }
  for (const ObjectDesc& child : o.children) Check(child, file);
}

// Carries an object from the creating pass to the field pass. The entry is pointed at, not copied,
// so the descriptions must stay in place until BuildObjects returns.
struct Pending {
  Object* object;
  const ObjectDesc* entry;
  std::vector<Component*> components;  // parallel to entry->components
};

// The keys an entry gives. A fresh object takes every key (defaults included); an object of a
// template copy keeps what the entry leaves out.
void Configure(const ObjectDesc& entry, Object* o, bool fresh) {
  if (fresh || entry.hasTag) o->SetTag(entry.tag);
  if (fresh || entry.hasPosition) o->transform().SetLocalPosition(entry.position);
  if (fresh || entry.hasRotation) o->transform().SetLocalRotation(entry.rotation);
  if (fresh || entry.hasScale) o->transform().SetLocalScale(entry.scale);
  if (entry.hasStatic) o->SetStatic(entry.isStatic);
  // A fresh object is touched only to switch it off. On a copy the key decides: "active": true
  // switches on an object that the template left off, and no key leaves it alone.
  if (fresh ? !entry.active : entry.hasActive) o->SetActive(entry.active);
}

// A component entry on an object of a copy changes the component of its type that the template
// made (the n-th entry of a type, the n-th such component); only a type the object lacks is
// added.
Component* MatchOrAdd(Object* o, const ObjectDesc& entry, size_t index) {
  // Entries must be handled in order, because a component added for an earlier entry counts for
  // the later ones: two entries of a type the object lacks add two components.
  const std::string& type = entry.components[index].type;
  size_t nth = 0;
  // For entries Light, Sound, Light and index 2 this gives 1, so the search below passes the first
  // Light and returns the second. The count drops only on a live component of the right type, as
  // the tests before it cut the rest short.
  for (size_t i = 0; i < index; ++i) nth += entry.components[i].type == type;
  for (auto& c : o->components())
    if (c->IsAlive() && c->typeInfo() && c->typeInfo()->name == type && nth-- == 0) return c.get();
  return o->AddComponentByName(type);
}

void CreatePass(const ObjectDesc& entry, Scene& scene, Object* parent, std::vector<Object*>& roots,
                std::vector<Pending>& pending, bool isRoot, const std::string& file);

// Applies a template copy's entry (or a changed child's) to an object the template built.
void ChangePass(const ObjectDesc& entry, Object* o, Scene& scene, std::vector<Object*>& roots,
                std::vector<Pending>& pending, const std::string& file) {
  Configure(entry, o, false);
  Pending p{o, &entry, {}};
  for (size_t i = 0; i < entry.components.size(); ++i) p.components.push_back(MatchOrAdd(o, entry, i));
  // Queued before the children, so the field pass visits an object ahead of what lies below it.
  pending.push_back(std::move(p));
  for (auto& child : entry.children) {
    // Without "child" the entry is a new object, created under the copy beside what the template
    // made.
    if (child.childPath.empty()) {
      CreatePass(child, scene, o, roots, pending, false, file);
      continue;
    }
    // The path starts at the object being changed, not at the root of the copy: inside the entry
    // for "Body", "Door" means the Door below Body.
    Object* target = o->FindChild(child.childPath);
    if (!target) Fail(file, o->Path(), "field 'child': the copy has no child at '" + child.childPath + "'");
    if (!child.name.empty()) target->SetName(child.name);
    ChangePass(child, target, scene, roots, pending, file);
  }
}

// Builds the template an entry names and returns its root, never null. Build may come back here
// for templates inside the template, which is why the paths in progress are checked before it is
// called.
Object* BuildTemplate(const ObjectDesc& entry, Scene& scene, Object* parent, const std::string& file) {
  const std::string& label = entry.name.empty() ? entry.templatePath : entry.name;
  TemplateRef t = Resources::LoadTemplate(entry.templatePath);
  if (!t) Fail(file, label, "field 'template': no template at '" + entry.templatePath + "'");
  auto& building = g_templatesBuilding;
  // With A, B, C in progress and B asked for again, the ring starts at the first B and the message
  // reads "B -> C -> B".
  if (std::find(building.begin(), building.end(), entry.templatePath) != building.end()) {
    std::string ring;
    for (auto it = std::find(building.begin(), building.end(), entry.templatePath); it != building.end(); ++it)
      ring += *it + " -> ";
    Fail(file, label, "field 'template': '" + entry.templatePath + "' contains itself (" + ring + entry.templatePath + ")");
  }
  // The list holds the templates around this one, so 32 may be open at once and the next is
  // refused.
  if (int(building.size()) >= kMaxTemplateNesting)
    Fail(file, label, "field 'template': templates nest more than " + std::to_string(kMaxTemplateNesting) + " deep at '" +
                          entry.templatePath + "'");
  building.push_back(entry.templatePath);
  // The destructor also runs when Build throws. Without it a failed build would leave its path
  // behind, and the next copy of that template would be reported as containing itself.
  struct Pop {
    ~Pop() { g_templatesBuilding.pop_back(); }
  } pop;
  Object* o = t->Build(scene, parent);
  if (!o) Fail(file, label, "template '" + entry.templatePath + "' built nothing");
  return o;
}

// Creates one entry and everything below it, parents before children, and queues each described
// object for the field pass. isRoot is true only for a top-level entry without "parent"; just
// those objects are recorded in roots.
void CreatePass(const ObjectDesc& entry, Scene& scene, Object* parent, std::vector<Object*>& roots,
                std::vector<Pending>& pending, bool isRoot, const std::string& file) {
  if (!entry.childPath.empty())  // only a copy's children may name one; the reader keeps that
    Fail(file, entry.childPath, "field 'child': only a child entry of a template copy can name a child to change");
  if (!entry.templatePath.empty()) {
    Object* o = BuildTemplate(entry, scene, parent, file);
    if (!entry.name.empty()) o->SetName(entry.name);
    if (isRoot) roots.push_back(o);
    // Applied after the template has been built, so the entry's keys override what the template
    // set.
    ChangePass(entry, o, scene, roots, pending, file);
    return;
  }
  Object* o = scene.CreateObject(entry.name, parent);
  Configure(entry, o, true);
  Pending p{o, &entry, {}};
  // One component for each entry in the same order, as the field pass pairs the two lists by
  // index.
  for (auto& cs : entry.components) p.components.push_back(o->AddComponentByName(cs.type));
  pending.push_back(std::move(p));
  if (isRoot) roots.push_back(o);
  for (auto& child : entry.children) CreatePass(child, scene, o, roots, pending, false, file);
}

}  // namespace

SceneFileDesc ParseSceneText(const std::string& text, const std::string& file) {
  return Guarded(file, [&] { return ParseScene(text, file); });
}

SceneFileDesc ParseSceneFile(const std::string& path) {
  // The read sits inside the guard as well, so an error while loading the text is reported like a
  // parse error.
  return Guarded(path, [&] { return ParseScene(ReadText(path), path); });
}

ObjectDesc ParseTemplateText(const std::string& text, const std::string& file) {
  return Guarded(file, [&] { return ParseTemplate(text, file); });
}

ObjectDesc ParseTemplateFile(const std::string& path) {
  return Guarded(path, [&] { return ParseTemplate(ReadText(path), path); });
}

// Returns the top-level objects that have no "parent" key. It opens no assembly itself: the scene
// has to be assembling already for new components to wait for their fields before they wake.
std::vector<Object*> BuildObjects(const std::vector<ObjectDesc>& entries, Scene& scene, Object* parent,
                                  const std::string& file) {
  for (const ObjectDesc& entry : entries) Check(entry, file);
  std::vector<Object*> roots;
  std::vector<Pending> pending;
  // Pass 1: objects and components, in file order; flat entries with "parent" attach to
  // earlier objects of this file.
  for (auto& entry : entries) {
    Object* under = parent;
    if (!entry.parentPath.empty()) {
      // The caller's parent is dropped here, so a path that leads nowhere is an error and not a
      // silent attachment to that parent.
      under = nullptr;
      for (Object* r : roots) {
        // For "Car/Body" and a root named Car, the text starts with "Car/" and "Body" is looked up
        // below that root. If it is not there, the next root is tried, so two roots may share a
        // name. An object attached by "parent" is not a root itself and is reached through the
        // root above it.
        if (entry.parentPath == r->name()) under = r;
        else if (entry.parentPath.rfind(r->name() + "/", 0) == 0)
          under = r->FindChild(entry.parentPath.substr(r->name().size() + 1));
        if (under) break;
      }
      if (!under) Fail(file, entry.name, "field 'parent': no object at path '" + entry.parentPath + "'");
    }
    CreatePass(entry, scene, under, roots, pending, entry.parentPath.empty(), file);
  }
  // Pass 2: fields, now that every object a path can name exists. A component switched back on
  // wakes when switched, so that waits until every field is set.
  std::vector<Component*> switchOn;
  for (auto& p : pending) {
    FieldContext ctx;
    ctx.self = p.object;
    // How a field finds an object: "." is the object itself, "./Door" a child below it, and
    // anything else starts with the name of a root of this build. A root of the right name that
    // lacks the rest of the path is passed over for the next one, and null means not found. Roots
    // are held by reference, so a setter must not keep this function after the build.
    ctx.resolve = [&roots, self = p.object](const std::string& path) -> Object* {
      if (path == ".") return self;
      if (path.rfind("./", 0) == 0) return self->FindChild(path.substr(2));
      size_t slash = path.find('/');
      std::string first = path.substr(0, slash);
      for (Object* r : roots)
        if (r->name() == first) {
          if (slash == std::string::npos) return r;
          if (Object* found = r->FindChild(path.substr(slash + 1))) return found;
        }
      return nullptr;
    };
    for (size_t i = 0; i < p.entry->components.size(); ++i) {
      const ComponentDesc& cs = p.entry->components[i];
      Component* c = p.components[i];
      // Switching off happens before the fields are set, switching on only after the fields of all
      // objects are.
      if (!cs.enabled) c->SetEnabled(false);
      else if (cs.hasEnabled && !c->enabled()) switchOn.push_back(c);
      const TypeInfo* t = c->typeInfo();
      for (auto& [fieldName, value] : cs.fields) {
        const FieldInfo* f = t->FindField(fieldName);
        if (!f) Fail(file, p.object->Path(), cs.type + ": unknown field '" + fieldName + "'");
        // The setter knows only the value, so the file, object path, component type and field are
        // added to its message here.
        try {
          f->set(*c, value, ctx);
        } catch (const FieldError& e) {
          Fail(file, p.object->Path(), cs.type + ": field '" + fieldName + "': " + e.what());
        }
      }
    }
  }
  for (Component* c : switchOn) c->SetEnabled(true);
  return roots;
}

// Read before a build, this marks where the new objects begin: if it gives 40 and the build makes
// five objects, they are 40 to 44, and AwakeCreatedSince with 40 covers just those.
uint64_t NextCreationIndex(const Scene& scene) { return scene.nextCreationIndex(); }

// Wakes components object by object in creation order, and each gets its enable call straight
// after its own awake call, before the next component wakes.
void AwakeCreatedSince(Scene& scene, uint64_t since) {
  // Collect first: awake calls may create objects, which wake themselves.
  std::vector<Ref<Component>> todo;
  for (auto& o : scene.objects())
    if (o->creationIndex() >= since)
      for (auto& c : o->components()) todo.emplace_back(c.get());
  // The list was made beforehand, so an earlier awake call may have destroyed a component or
  // switched its object off; both are checked at its turn.
  for (auto& r : todo) {
    Component* c = r.Get();
    if (!c || !c->object().activeInHierarchy()) continue;
    c->RunAwake();
    // Tested again because the awake call itself may have destroyed or disabled the component, or
    // deactivated its object.
    if (c->IsAlive() && c->enabled() && c->object().activeInHierarchy()) c->RunEnable();
  }
}

}  // namespace engine
