// Scene files. Any bytes either read as a scene or give a SceneFileError, and nothing else; a
// scene that reads is then built (not woken) with every registered component, as a load does,
// where failing is any std::exception, which the scene switch logs.
//
// The same bytes are also tried as the child entries of a copy of one of the game's templates
// (chosen by the input's length), so changes of children by path, renames, nested changes and
// added children meet real templates.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "tests/fuzz/FuzzWorld.h"

namespace {

void ReadAndBuild(const std::string& text) {
  engine::SceneFileDesc desc;
  try {
    desc = engine::ParseSceneText(text, "fuzz.json");
  } catch (const engine::SceneFileError&) {
    return;
  }
  engine::Scene scene("Fuzz", -1);
  scene.BeginAssembly();
  try {
    engine::BuildObjects(desc.objects, scene, nullptr, desc.file);
  } catch (const std::exception&) {
  }
  scene.EndAssembly();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadAndBuild(text);
  static const std::vector<std::string> templates = engine::Resources::TemplatePaths();
  if (!templates.empty()) {
    const std::string& path = templates[size % templates.size()];
    ReadAndBuild(R"({"objects": [{"name": "Copy", "template": ")" + path + R"(", "children": )" + text + "}]}");
  }
  return 0;
}
