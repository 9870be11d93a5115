/*
 * Keeps a per-engine catalogue of scenes by name and carries out the switches between them. Scenes
 * come from code or from JSON files, and both kinds end in SceneFlow::Switch, which builds the new
 * scene beside the old one and swaps them once the build has succeeded. Requests made during a
 * frame and background loads wait for EndOfFrame, so that a scene is not torn down while its
 * components are running. Registration has to be finished before play starts.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneFlow.h"

namespace engine {
namespace {

// A non-empty file makes this a file scene, and assemble is then ignored. A buildIndex below 0
// means the scene can be loaded by name only.
struct SceneEntry {
  std::string name;
  int buildIndex = -1;
  SceneAssembler assemble;  // code scenes
  std::string file;         // file scenes
};

// The scene catalogue of the current engine: filled at boot, closed when play starts.
struct SceneCatalog {
  std::map<std::string, SceneEntry> entries;
  std::map<std::string, SceneAssembler> assemblies;
  Event<Scene&> loaded;
};
SceneCatalog& Catalog() { return Engine::Get().Service<SceneCatalog>(); }
std::map<std::string, SceneEntry>& Entries() { return Catalog().entries; }
std::map<std::string, SceneAssembler>& Assemblies() { return Catalog().assemblies; }
Event<Scene&>& LoadedEvent() { return Catalog().loaded; }

// Runs its checks before inserting, so a throw leaves the catalogue as it was. Negative build
// indexes are exempt from the clash test: several scenes may have -1, but two with 3 throw.
void AddEntry(SceneEntry entry) {
  Engine::Get().RequireBootTime("scene '" + entry.name + "'");
  auto& entries = Entries();
  if (entries.count(entry.name)) throw RegistrationError("scene '" + entry.name + "' is registered twice");
  if (entry.buildIndex >= 0)
    for (auto& [n, e] : entries)
      if (e.buildIndex == entry.buildIndex)
        throw RegistrationError("scenes '" + n + "' and '" + entry.name + "' have the same build index " +
                                std::to_string(entry.buildIndex));
  // The key needs its own copy because entry, its name included, is moved from in the same call.
  std::string name = entry.name;
  entries.emplace(name, std::move(entry));
}

// What a background load prepares off the main thread: the parsed file.
struct Prepared {
  // Valid only for file scenes and only until get() is called; afterwards parsed or error holds
  // the outcome. As the future comes from std::async, releasing the last reference to an
  // unfinished parse blocks until the worker is done.
  std::future<std::shared_ptr<SceneFileDesc>> parse;
  std::shared_ptr<SceneFileDesc> parsed;
  std::string error;
};

void UnknownScene(const std::string& name) {
  Log::Error("Scene '" + name + "' cannot be loaded: no scene of that name is registered");
}

}  // namespace

// ---- registry ------------------------------------------------------------------------------

void SceneManager::Register(const std::string& name, int buildIndex, SceneAssembler assemble) {
  AddEntry(SceneEntry{name, buildIndex, std::move(assemble), ""});
}
void SceneManager::RegisterFile(const std::string& name, int buildIndex, const std::string& path) {
  AddEntry(SceneEntry{name, buildIndex, nullptr, path});
}
void SceneManager::RegisterSceneFolder(const std::string& dir) {
  namespace fs = std::filesystem;
  // Checked here as well as in AddEntry, because the loop below turns RegistrationError into log
  // lines and a missing folder returns early; a late call would otherwise not throw.
  Engine::Get().RequireBootTime("scene folder '" + dir + "'");
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> files;
  for (auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // the first of two clashing files wins on every machine
  for (auto& path : files) {
    std::string name = path.stem().string();
    int buildIndex = -1;
    try {
      // Only the name and build index are kept from this parse; the file is read again when the
      // scene is loaded. Without a name in it, Garage.json registers as Garage.
      SceneFileDesc s = ParseSceneFile(path.string());
      if (!s.name.empty()) name = s.name;
      buildIndex = s.buildIndex;
    } catch (const std::exception& e) {
      // One bad file costs its own scene only: one error line naming it, and the game starts.
      Log::Error("Scene file left out: " + std::string(e.what()));
      continue;
    }
    // Designer data never stops the game: a clash is an error line, and the file is left out.
    try {
      RegisterFile(name, buildIndex, path.string());
    } catch (const RegistrationError& e) {
      Log::Error(path.string() + ": left out: " + e.what());
    }
  }
}
// Switch looks assemblies up by name while building, so one may be registered after the scene
// files that use it.
void SceneManager::RegisterAssembly(const std::string& name, SceneAssembler assemble) {
  Engine::Get().RequireBootTime("scene assembly '" + name + "'");
  if (Assemblies().count(name)) throw RegistrationError("scene assembly '" + name + "' is registered twice");
  Assemblies()[name] = std::move(assemble);
}
bool SceneManager::Exists(const std::string& name) { return Entries().count(name) > 0; }
// The test for 0 and above keeps NameOf(-1) from returning some scene that merely has no index.
std::string SceneManager::NameOf(int buildIndex) {
  for (auto& [n, e] : Entries())
    if (e.buildIndex == buildIndex && buildIndex >= 0) return n;
  return "";
}
std::vector<std::string> SceneManager::Names() {
  std::vector<std::string> out;
  for (auto& [n, _] : Entries()) out.push_back(n);
  return out;
}

void SceneManager::LoadScene(const std::string& name) { Engine::Get().scenes().RequestLoad(name); }
void SceneManager::LoadScene(int buildIndex) {
  std::string n = NameOf(buildIndex);
  if (n.empty()) return Log::Error("Scene with build index " + std::to_string(buildIndex) + " cannot be loaded: none is registered");
  LoadScene(n);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) { return Engine::Get().scenes().StartAsync(name); }
// Takes the normal request path without prepared data, so a file scene is read from disk again.
void SceneManager::ReloadActive() { LoadScene(activeName()); }
Scene& SceneManager::active() { return Engine::Get().activeScene(); }
std::string SceneManager::activeName() { return active().name(); }
int SceneManager::activeBuildIndex() { return active().buildIndex(); }
Event<Scene&>& SceneManager::sceneLoaded() { return LoadedEvent(); }

// ---- flow ----------------------------------------------------------------------------------

SceneFlow::SceneFlow(Engine& e) : engine_(e), active_(std::make_unique<Scene>("", -1)) {}
// Callers may still hold these operations, so they are marked as abandoned. Resetting active_ here
// destroys the scene while the other members still exist; by declaration order it would go after
// them.
SceneFlow::~SceneFlow() {
  for (auto& op : async_) op->abandoned_ = true;
  active_.reset();
}

// In a frame only the last name survives: requests for A and then B switch to B alone.
void SceneFlow::RequestLoad(const std::string& name) {
  if (!SceneManager::Exists(name)) return UnknownScene(name);
  if (engine_.inFrame())
    pendingName_ = name;
  else
    Switch(name);
}

std::shared_ptr<AsyncOperation> SceneFlow::StartAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName_ = name;
  op->startFrame_ = engine_.clock().frameCount;
  op->startTime_ = engine_.clock().unscaledTime;
  if (!SceneManager::Exists(name)) {
    UnknownScene(name);
    op->abandoned_ = true;
    return op;  // never completes; the current scene keeps running
  }
  auto prep = std::make_shared<Prepared>();
  // Relies on the Exists check above: operator[] would insert an empty entry for an unknown name.
  const SceneEntry& entry = Entries()[name];
  if (!entry.file.empty()) {
    std::string file = entry.file;
    // The worker only reads the file into a description; types, templates and references are
    // resolved on the main thread when the scene is built.
    prep->parse = std::async(std::launch::async, [file] { return std::make_shared<SceneFileDesc>(ParseSceneFile(file)); });
  }
  op->preparedData_ = prep;
  async_.push_back(op);
  return op;
}

// A load started at frame 10 is skipped while the count is 10, becomes prepared at 11 if its parse
// is ready and no delay holds it, and can switch at 12.
void SceneFlow::EndOfFrame() {
  uint64_t frame = engine_.clock().frameCount;
  std::shared_ptr<AsyncOperation> activate;
  for (auto& op : async_) {
    if (op->abandoned_ || op->done_) continue;
    auto prep = std::static_pointer_cast<Prepared>(op->preparedData_);
    if (!op->prepared_ && frame > op->startFrame_) {
      if (HeldByDelay(*op)) continue;
      if (prep->parse.valid()) {
        // Headless, recorded and replayed runs wait for the parse, so a load takes the same
        // frames every time.
        if (engine_.app().headless || engine_.app().waitForLoads) prep->parse.wait();
        if (prep->parse.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
        try {
          // Rethrows here what the parser threw on the worker. The error is kept and logged only
          // when activation is reached, so a failed load shows 0.9 first as well.
          prep->parsed = prep->parse.get();
        } catch (const std::exception& e) {
          prep->error = e.what();
        }
      }
      op->prepared_ = true;
      op->progress_ = 0.9f;
      continue;  // a frame at 0.9 before the switch, so callers see it
    }
    // With several loads ready, the one started first is taken.
    if (op->prepared_ && op->allowSceneActivation && !activate) activate = op;
  }
  std::erase_if(async_, [](auto& op) { return op->abandoned_ || op->done_; });

  if (activate) {
    auto prep = std::static_pointer_cast<Prepared>(activate->preparedData_);
    // A ready background load takes precedence over a LoadScene from the same frame, whose name is
    // dropped here.
    pendingName_.clear();
    if (!prep->error.empty()) {
      Log::Error(prep->error);
      activate->abandoned_ = true;
    } else if (Switch(activate->sceneName_, prep->parsed)) {
      activate->progress_ = 1;
      activate->done_ = true;
      // Other loads started in the old scene are dropped with it.
      for (auto& op : async_)
        if (op != activate) op->abandoned_ = true;
      async_.clear();
      // Raised after async_ is cleared, so a load that a handler starts is kept.
      activate->completed.Raise();
    } else {
      activate->abandoned_ = true;
    }
  }
  if (!pendingName_.empty()) {
    // Emptied before switching, so that a name set during the switch is kept for the next call.
    std::string n = std::move(pendingName_);
    pendingName_.clear();
    Switch(n);
  }
}

// Also updates the progress while the load is held. With a delay of 4 s and 1 s elapsed it becomes
// 0.9 * 0.25 = 0.225; at 4 s the load goes on. The 1e-9 absorbs rounding in the elapsed time.
bool SceneFlow::HeldByDelay(AsyncOperation& op) const {
  double elapsed = engine_.clock().unscaledTime - op.startTime_;
  if (loadDelay_ <= 0 || elapsed + 1e-9 >= loadDelay_) return false;
  op.progress_ = 0.9f * float(elapsed / loadDelay_);
  return true;
}

// Until the build has succeeded the old scene stays in active_, so a failure only has to drop
// fresh. Meanwhile loading_ makes active() return the scene under construction. A non-null
// prepared must point to a SceneFileDesc, since the cast is unchecked; when it is null, a scene
// file is parsed here.
bool SceneFlow::Switch(const std::string& name, std::shared_ptr<void> prepared) {
  auto it = Entries().find(name);
  if (it == Entries().end()) {
    UnknownScene(name);
    return false;
  }
  const SceneEntry& entry = it->second;
  auto fresh = std::make_unique<Scene>(name, entry.buildIndex);
  loading_ = fresh.get();
  fresh->BeginAssembly();
  try {
    if (!entry.file.empty()) {
      auto layout = std::static_pointer_cast<SceneFileDesc>(prepared);
      if (!layout) layout = std::make_shared<SceneFileDesc>(ParseSceneFile(entry.file));
      BuildObjects(layout->objects, *fresh, nullptr, entry.file);
      for (auto& a : layout->assemble) {
        auto ai = Assemblies().find(a);
        if (ai == Assemblies().end()) throw SceneFileError(entry.file + ": unknown assembly '" + a + "'");
        ai->second(*fresh);
      }
    } else if (entry.assemble) {
      entry.assemble(*fresh);
    }
  } catch (const std::exception& e) {
    fresh->EndAssembly();
    loading_ = nullptr;
    Log::Error("Scene '" + name + "' failed to load: " + e.what());
    fresh.reset();
    return false;
  }
  fresh->EndAssembly();
  // The old scene goes first (its components get OnDestroy), except what survives scene changes.
  std::vector<std::unique_ptr<Object>> keep;
  // Only roots are asked whether they persist, and their whole tree goes along. Ownership is per
  // object, so descendants are taken one by one, from a list made before the root is removed.
  for (Object* root : active_->Roots())
    if (root->persistent()) {
      std::vector<Object*> tree{root};
      for (Object* d : root->Descendants(true)) tree.push_back(d);
      for (Object* o : tree) keep.push_back(active_->TakeObject(o));
    }
  loading_ = nullptr;
  std::unique_ptr<Scene> old = std::move(active_);
  active_ = std::move(fresh);
  loading_ = old.get();  // during the old scene's teardown, look-ups still see it
  old->DestroyAll();
  loading_ = nullptr;
  old.reset();
  // Survivors join before the new components wake, so that Awake code already finds them in the
  // active scene.
  for (auto& o : keep) active_->AdoptObject(std::move(o));
  AwakeCreatedSince(*active_, 0);
  LoadedEvent().Raise(*active_);
  return true;
}

}  // namespace engine
