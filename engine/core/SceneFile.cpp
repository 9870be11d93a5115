#include "engine/core/SceneFile.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

using Json = nlohmann::json;

Value ToValue(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::boolean: return Value(j.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return Value(j.get<int64_t>());
    case Json::value_t::number_float: return Value(j.get<double>());
    case Json::value_t::string: return Value(j.get<std::string>());
    case Json::value_t::array: {
      Value::List l;
      for (auto& e : j) l.push_back(ToValue(e));
      return Value(std::move(l));
    }
    case Json::value_t::object: {
      Value::Map m;
      for (auto it = j.begin(); it != j.end(); ++it) m[it.key()] = ToValue(it.value());
      return Value(std::move(m));
    }
    default: return {};
  }
}

[[noreturn]] void Fail(const std::string& file, const std::string& object, const std::string& what) {
  throw SceneFileError(file + ": object '" + object + "': " + what);
}

Vec3 ReadVec3(const Json& j, const std::string& file, const std::string& obj, const char* key) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    Fail(file, obj, std::string("field '") + key + "': expected a list of 3 numbers");
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

const std::vector<std::string> kObjectKeys = {"name", "tag", "active", "position", "rotation", "scale",
                                              "template", "parent", "components", "children"};

ObjectSpec ParseObject(const Json& j, const std::string& file, const std::string& pathSoFar) {
  ObjectSpec o;
  if (!j.is_object()) throw SceneFileError(file + ": an object entry under '" + pathSoFar + "' is not a JSON object");
  if (j.contains("name")) {
    if (!j["name"].is_string()) throw SceneFileError(file + ": an object under '" + pathSoFar + "' has a name that is not a text");
    o.name = j["name"].get<std::string>();
  }
  if (j.contains("template")) {
    if (!j["template"].is_string()) Fail(file, o.name, "field 'template': expected a template path");
    o.templatePath = j["template"].get<std::string>();
    if (!Resources::LoadTemplate(o.templatePath)) Fail(file, o.name, "field 'template': no template at '" + o.templatePath + "'");
  }
  if (o.name.empty() && o.templatePath.empty()) throw SceneFileError(file + ": an object under '" + pathSoFar + "' has no name");
  const std::string label = o.name.empty() ? o.templatePath : o.name;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find(kObjectKeys.begin(), kObjectKeys.end(), it.key()) == kObjectKeys.end())
      Fail(file, label, "unknown key '" + it.key() + "'");
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) Fail(file, label, "field 'tag': expected a text");
    o.tag = j["tag"].get<std::string>();
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) Fail(file, label, "field 'active': expected a flag (true or false)");
    o.active = j["active"].get<bool>();
  }
  if (j.contains("position")) {
    o.position = ReadVec3(j["position"], file, label, "position");
    o.hasPosition = true;
  }
  if (j.contains("rotation")) {
    const Json& r = j["rotation"];
    o.hasRotation = true;
    if (r.is_array() && r.size() == 4 && r[0].is_number() && r[1].is_number() && r[2].is_number() && r[3].is_number())
      o.rotation = glm::normalize(Quat(r[3].get<float>(), r[0].get<float>(), r[1].get<float>(), r[2].get<float>()));
    else
      o.rotation = QuatFromEuler(ReadVec3(r, file, label, "rotation"));
  }
  if (j.contains("scale")) {
    o.scale = ReadVec3(j["scale"], file, label, "scale");
    o.hasScale = true;
  }
  if (j.contains("parent")) {
    if (!j["parent"].is_string()) Fail(file, label, "field 'parent': expected an object path");
    o.parentPath = j["parent"].get<std::string>();
  }
  if (j.contains("components")) {
    if (!j["components"].is_array()) Fail(file, label, "field 'components': expected a list");
    for (auto& cj : j["components"]) {
      ComponentSpec c;
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        Fail(file, label, "a component entry needs a \"type\" text");
      c.type = cj["type"].get<std::string>();
      const TypeInfo* t = ComponentRegistry::Find(c.type);
      if (!t) Fail(file, label, "unknown component '" + c.type + "'");
      if (!t->create) Fail(file, label, "component '" + c.type + "' cannot be created (abstract)");
      for (auto it = cj.begin(); it != cj.end(); ++it)
        if (it.key() != "type" && it.key() != "fields" && it.key() != "enabled")
          Fail(file, label, "component '" + c.type + "': unknown key '" + it.key() + "'");
      if (cj.contains("enabled")) {
        if (!cj["enabled"].is_boolean()) Fail(file, label, c.type + ": field 'enabled': expected a flag");
        c.enabled = cj["enabled"].get<bool>();
      }
      if (cj.contains("fields")) {
        if (!cj["fields"].is_object()) Fail(file, label, c.type + ": \"fields\" must be a JSON object");
        for (auto it = cj["fields"].begin(); it != cj["fields"].end(); ++it) {
          if (!t->FindField(it.key())) Fail(file, label, c.type + ": unknown field '" + it.key() + "'");
          c.fields.emplace_back(it.key(), ToValue(it.value()));
        }
      }
      o.components.push_back(std::move(c));
    }
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) Fail(file, label, "field 'children': expected a list");
    for (auto& cj : j["children"]) o.children.push_back(ParseObject(cj, file, pathSoFar.empty() ? label : pathSoFar + "/" + label));
  }
  return o;
}

Json ReadJson(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw SceneFileError(path + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return Json::parse(ss.str());
  } catch (const Json::parse_error& e) {
    throw SceneFileError(path + ": not valid JSON: " + e.what());
  }
}

struct Pending {
  Object* object;
  const ObjectSpec* entry;
  std::vector<Component*> components;  // parallel to entry->components
};

void CreatePass(const ObjectSpec& entry, Scene& scene, Object* parent, std::vector<Object*>& roots,
                std::vector<Pending>& pending, bool isRoot, const std::string& file) {
  Object* o = nullptr;
  if (!entry.templatePath.empty()) {
    TemplateRef t = Resources::LoadTemplate(entry.templatePath);
    if (!t) Fail(file, entry.name, "field 'template': no template at '" + entry.templatePath + "'");
    o = t->Build(scene, parent);
    if (!o) Fail(file, entry.name, "template '" + entry.templatePath + "' built nothing");
    if (!entry.name.empty()) o->SetName(entry.name);
  } else {
    o = scene.CreateObject(entry.name, parent);
  }
  if (entry.tag != "Untagged" || entry.templatePath.empty()) o->SetTag(entry.tag);
  if (entry.hasPosition || entry.templatePath.empty()) o->transform().SetLocalPosition(entry.position);
  if (entry.hasRotation || entry.templatePath.empty()) o->transform().SetLocalRotation(entry.rotation);
  if (entry.hasScale || entry.templatePath.empty()) o->transform().SetLocalScale(entry.scale);
  if (!entry.active) o->SetActive(false);
  Pending p{o, &entry, {}};
  for (auto& cs : entry.components) p.components.push_back(o->AddComponentByName(cs.type));
  pending.push_back(std::move(p));
  if (isRoot) roots.push_back(o);
  for (auto& child : entry.children) CreatePass(child, scene, o, roots, pending, false, file);
}

}  // namespace

SceneFileSpec ParseSceneText(const std::string& text, const std::string& file) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw SceneFileError(file + ": not valid JSON: " + e.what());
  }
  SceneFileSpec s;
  s.file = file;
  if (!j.is_object()) throw SceneFileError(file + ": the top level must be a JSON object");
  if (j.contains("name")) s.name = j["name"].get<std::string>();
  if (j.contains("buildIndex")) {
    if (!j["buildIndex"].is_number_integer()) throw SceneFileError(file + ": \"buildIndex\" must be a whole number");
    s.buildIndex = j["buildIndex"].get<int>();
  }
  if (j.contains("assemble"))
    for (auto& a : j["assemble"]) s.assemble.push_back(a.get<std::string>());
  if (j.contains("objects")) {
    if (!j["objects"].is_array()) throw SceneFileError(file + ": \"objects\" must be a list");
    for (auto& o : j["objects"]) s.objects.push_back(ParseObject(o, file, ""));
  }
  return s;
}

SceneFileSpec ParseSceneFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw SceneFileError(path + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return ParseSceneText(ss.str(), path);
}

ObjectSpec ParseTemplateFile(const std::string& path) {
  Json j = ReadJson(path);
  if (!j.is_object() || !j.contains("object")) throw SceneFileError(path + ": a template file holds one object under \"object\"");
  return ParseObject(j["object"], path, "");
}

std::vector<Object*> BuildObjects(const std::vector<ObjectSpec>& entries, Scene& scene, Object* parent,
                                  const std::string& file) {
  std::vector<Object*> roots;
  std::vector<Pending> pending;
  // Pass 1: objects and components, in file order; flat entries with "parent" attach to
  // earlier objects of this file.
  for (auto& entry : entries) {
    Object* under = parent;
    if (!entry.parentPath.empty()) {
      under = nullptr;
      for (Object* r : roots) {
        if (entry.parentPath == r->name()) under = r;
        else if (entry.parentPath.rfind(r->name() + "/", 0) == 0)
          under = r->FindChild(entry.parentPath.substr(r->name().size() + 1));
        if (under) break;
      }
      if (!under) Fail(file, entry.name, "field 'parent': no object at path '" + entry.parentPath + "'");
    }
    CreatePass(entry, scene, under, roots, pending, entry.parentPath.empty(), file);
  }
  // Pass 2: fields, now that every object a path can name exists.
  for (auto& p : pending) {
    FieldContext ctx;
    ctx.self = p.object;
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
      const ComponentSpec& cs = p.entry->components[i];
      Component* c = p.components[i];
      if (!cs.enabled) c->SetEnabled(false);
      const TypeInfo* t = c->typeInfo();
      for (auto& [fieldName, value] : cs.fields) {
        const FieldInfo* f = t->FindField(fieldName);
        if (!f) Fail(file, p.object->Path(), cs.type + ": unknown field '" + fieldName + "'");
        try {
          f->set(*c, value, ctx);
        } catch (const FieldError& e) {
          Fail(file, p.object->Path(), cs.type + ": field '" + fieldName + "': " + e.what());
        }
      }
    }
  }
  return roots;
}

uint64_t NextCreationIndex(const Scene& scene) { return scene.nextCreationIndex(); }

void AwakeCreatedSince(Scene& scene, uint64_t since) {
  // Collect first: awake calls may create objects, which wake themselves.
  std::vector<Ref<Component>> todo;
  for (auto& o : scene.objects())
    if (o->creationIndex() >= since)
      for (auto& c : o->components()) todo.emplace_back(c.get());
  for (auto& r : todo) {
    Component* c = r.Get();
    if (!c || !c->object().activeInHierarchy()) continue;
    c->RunAwake();
    if (c->IsAlive() && c->enabled() && c->object().activeInHierarchy()) c->RunEnable();
  }
}

}  // namespace engine
