/*
 * Holds templates and typed assets by path for the current engine, and builds scene objects from
 * the templates. Registration goes through Engine::RequireBootTime and refuses a path or type that
 * is already taken; lookups then read the same maps. Each Instantiate overload ends in BuildCopy,
 * which builds inside an assembly bracket, cleans up after an exception, and wakes the new objects
 * once no outer assembly is open.
 */
#include "engine/core/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"

namespace engine {
namespace {

// What the current engine holds by resource path: templates (filled at boot, closed when play
// starts), typed assets (cached as they are loaded) and the loaders that make them.
struct ResourceStore {
  std::map<std::string, TemplateRef> templates;
  // The outer key is the asset's type, which a shared_ptr<void> no longer shows, so one path can
  // hold an asset for each type.
  std::map<std::type_index, std::map<std::string, std::shared_ptr<void>>> assets;
  std::map<std::type_index, std::function<std::shared_ptr<void>(const std::string&)>> loaders;
};
// Looked up on each call and not kept in a static, so it follows whichever engine is current.
ResourceStore& Store() { return Engine::Get().Service<ResourceStore>(); }
std::map<std::string, TemplateRef>& Templates() { return Store().templates; }

void AddTemplate(const std::string& path, Template::Assemble assemble) {
  Engine::Get().RequireBootTime("template '" + path + "'");
  auto& all = Templates();
  // Without this test, emplace would silently keep the first template and drop the second.
  if (all.count(path)) throw RegistrationError("template '" + path + "' is registered twice");
  all.emplace(path, std::make_shared<Template>(path, std::move(assemble)));
}

// "cars/red" gives "red", and a path without a slash comes back whole.
std::string LastSegment(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Template::Template(std::string path, Assemble assemble)
    : path_(std::move(path)), name_(LastSegment(path_)), assemble_(std::move(assemble)) {}

void Resources::RegisterTemplate(const std::string& path, Template::Assemble assemble) {
  AddTemplate(path, std::move(assemble));
}

void Resources::RegisterTemplateFolder(const std::string& dir) {
  namespace fs = std::filesystem;
  Engine::Get().RequireBootTime("template folder '" + dir + "'");
  std::error_code ec;
  // A folder that isn't there is no error; it just adds no templates.
  if (!fs::is_directory(dir, ec)) return;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file() || it->path().extension() != ".json") continue;
    // The template path is relative to the folder, without its extension and with forward slashes
    // on any platform: cars/red.json becomes "cars/red". LoadAllTemplates and LastSegment split on
    // that slash.
    std::string rel = fs::relative(it->path(), dir).replace_extension("").generic_string();
    std::string file = it->path().string();
    // Parsed on first use, then kept; a broken file is an error at that use, naming the file.
    auto cache = std::make_shared<std::shared_ptr<ObjectDesc>>();
    if (Templates().count(rel)) {
      // Designer data never stops the game: the clash is an error line, the file is left out.
      Log::Error(file + ": left out: template '" + rel + "' is registered twice");
      continue;
    }
    // The cache is a pointer to a pointer, so that copies of this function share one parsed
    // description. If parsing throws, it stays null and the next use tries again.
    AddTemplate(rel, [file, cache](Scene& scene, Object* parent) -> Object* {
      if (!*cache) *cache = std::make_shared<ObjectDesc>(ParseTemplateFile(file));
      auto roots = BuildObjects({**cache}, scene, parent, file);
      return roots.empty() ? nullptr : roots.front();
    });
  }
}

// An unknown path gives null, which Instantiate logs and answers with null.
TemplateRef Resources::LoadTemplate(const std::string& path) {
  auto it = Templates().find(path);
  return it == Templates().end() ? nullptr : it->second;
}

std::vector<TemplateRef> Resources::LoadAllTemplates(const std::string& folder) {
  std::string prefix = folder;
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  // The slash keeps "cars" from also matching "carsOld/red". An empty folder stays empty and
  // selects the paths without any slash.
  if (!prefix.empty()) prefix += "/";
  std::vector<TemplateRef> out;
  // Takes direct children alone: for "cars", "cars/red" fits, while "cars/old/red" has a further
  // slash and is passed over.
  for (auto& [path, t] : Templates())  // std::map: byte order of paths, so of names within a folder
    if (path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos) out.push_back(t);
  return out;
}

std::vector<std::string> Resources::TemplatePaths() {
  std::vector<std::string> out;
  for (auto& [p, _] : Templates()) out.push_back(p);
  return out;
}

std::string Resources::AssetDir() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("DRIVE_ASSETS"); env && *env) return env;
  return DRIVE_ASSET_DIR;
}

std::map<std::type_index, std::map<std::string, std::shared_ptr<void>>>& Resources::Assets() { return Store().assets; }
std::map<std::type_index, std::function<std::shared_ptr<void>(const std::string&)>>& Resources::Loaders() {
  return Store().loaders;
}

void Resources::AddLoaderFor(std::type_index type, const char* typeName,
                             std::function<std::shared_ptr<void>(const std::string&)> loader) {
  Engine::Get().RequireBootTime(std::string("asset loader of ") + typeName);
  auto& all = Loaders();
  if (all.count(type)) throw RegistrationError(std::string("asset loader of ") + typeName + " is registered twice");
  all.emplace(type, std::move(loader));
}

// ---- instantiation -------------------------------------------------------------------------

static Object* BuildCopy(const TemplateRef& t, Object* parent) {
  if (!t) {
    Log::Error("Instantiate: no template");
    return nullptr;
  }
  Scene& scene = parent ? parent->scene() : ActiveScene();
  // Taken before building, so everything the template creates has this index or a higher one, for
  // both the waking and the cleanup.
  uint64_t since = scene.nextCreationIndex();
  scene.BeginAssembly();
  Object* o = nullptr;
  try {
    o = t->Build(scene, parent);
  } catch (const std::exception& e) {
    // The exception skipped the normal call below, and BeginAssembly must be matched on this path
    // too.
    scene.EndAssembly();
    Log::Error("Instantiate '" + t->path() + "' failed: " + e.what());
    // Gathered before destroying, so the scene's list isn't walked while Destroy works. New roots
    // go first, then the parent's new children; with `since` at 40, child 12 stays and child 41
    // goes.
    std::vector<Object*> made;
    for (auto& obj : scene.ObjectsCreatedSince(since))
      if (!obj->parent()) made.push_back(obj.get());
    for (Object* obj : made) Destroy(obj);
    if (parent)
      for (Object* c : std::vector<Object*>(parent->children()))
        if (c->creationIndex() >= since) Destroy(c);
    return nullptr;
  }
  scene.EndAssembly();
  if (!o) return nullptr;
  o->SetName(t->name() + "(Clone)");
  // If an outer assembly is still open, waking is left to the code that opened it, so nothing
  // wakes half built.
  if (!scene.assembling()) AwakeCreatedSince(scene, since);
  return o;
}

Object* Instantiate(const TemplateRef& t, const Vec3& position, const Quat& rotation) {
  if (!t) return BuildCopy(t, nullptr);
  // Place before waking, so awake calls see the final pose.
  Scene& scene = ActiveScene();
  uint64_t since = scene.nextCreationIndex();
  // This outer bracket keeps BuildCopy from waking the object before its pose is set, and the
  // waking is made up for below.
  scene.BeginAssembly();
  Object* o = BuildCopy(t, nullptr);
  if (o) o->transform().SetPositionAndRotation(position, rotation);
  scene.EndAssembly();
  if (o && !scene.assembling()) AwakeCreatedSince(scene, since);
  return o;
}

Object* Instantiate(const TemplateRef& t, Object* parent) { return BuildCopy(t, parent); }
Object* Instantiate(const TemplateRef& t) { return BuildCopy(t, nullptr); }

}  // namespace engine
