#pragma once
// Resources by path: templates (objects to copy into a scene) and typed assets.
//
// Template folders: LoadAllTemplates("wheels") returns every template whose path is directly
// inside that folder, ordered by name in plain byte order ("Wheel_01" < "Wheel_02" < "Wheel_10").
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Object;
class Scene;

class Template {
 public:
  using Assemble = std::function<Object*(Scene& scene, Object* parent)>;
  Template(std::string path, Assemble assemble);
  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }  // last path segment
  // Builds a fresh copy under parent (or at the root) and returns its root object; the copy is
  // not yet awake. Instantiate() is what callers use.
  Object* Build(Scene& scene, Object* parent) const { return assemble_(scene, parent); }

 private:
  std::string path_, name_;
  Assemble assemble_;
};
using TemplateRef = std::shared_ptr<const Template>;

// What Resources holds is the current engine's. Templates and loaders are catalogues filled at
// boot: a path (or loader type) given twice, or a registration once play has started, throws
// RegistrationError (engine/core/Services.h). Typed assets may be registered at any time.
class Resources {
 public:
  // Templates assembled by code.
  static void RegisterTemplate(const std::string& path, Template::Assemble assemble);
  // Every "*.json" below dir registers a template at its relative path without the extension;
  // a file whose path is taken already is left out with an error line.
  static void RegisterTemplateFolder(const std::string& dir);
  static TemplateRef LoadTemplate(const std::string& path);  // null when absent
  static std::vector<TemplateRef> LoadAllTemplates(const std::string& folder);
  static std::vector<std::string> TemplatePaths();

  // Typed assets: registered values, or produced on first request by a loader for the type.
  template <class A>
  static void Register(const std::string& path, std::shared_ptr<A> asset) {
    Assets()[typeid(A)][path] = std::move(asset);
  }
  template <class A>
  static void AddLoader(std::function<std::shared_ptr<A>(const std::string& path)> loader) {
    AddLoaderFor(typeid(A), typeid(A).name(), [loader](const std::string& p) -> std::shared_ptr<void> { return loader(p); });
  }
  template <class A>
  static std::shared_ptr<A> Load(const std::string& path) {
    auto& byPath = Assets()[typeid(A)];
    if (auto it = byPath.find(path); it != byPath.end()) return std::static_pointer_cast<A>(it->second);
    auto l = Loaders().find(typeid(A));
    if (l == Loaders().end()) return nullptr;
    auto made = l->second(path);
    if (made) byPath[path] = made;
    return std::static_pointer_cast<A>(made);
  }
  template <class A>
  static std::vector<std::string> AssetPaths() {
    std::vector<std::string> out;
    for (auto& [p, _] : Assets()[typeid(A)]) out.push_back(p);
    return out;
  }

  // The designer data folder (assets/): DRIVE_ASSETS from the environment, else the build's.
  static std::string AssetDir();

 private:
  static void AddLoaderFor(std::type_index type, const char* typeName,
                           std::function<std::shared_ptr<void>(const std::string&)> loader);
  static std::map<std::type_index, std::map<std::string, std::shared_ptr<void>>>& Assets();
  static std::map<std::type_index, std::function<std::shared_ptr<void>(const std::string&)>>& Loaders();
};

// Copies a template into the active scene at a world pose; the copy is named after the template
// followed by "(Clone)" and is awake on return.
Object* Instantiate(const TemplateRef& t, const Vec3& position, const Quat& rotation);
// Copies a template under a parent, keeping the template's local pose relative to it.
Object* Instantiate(const TemplateRef& t, Object* parent);
Object* Instantiate(const TemplateRef& t);

}  // namespace engine
