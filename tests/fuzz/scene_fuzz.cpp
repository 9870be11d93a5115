// Scene files. Any bytes either read as a scene or give a SceneFileError, and nothing else; a
// scene that reads is then built (not woken) with every registered component, as a load does,
// where failing is any std::exception, which the scene switch logs.
#include <cstdint>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "tests/fuzz/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::SceneFileDesc desc;
  try {
    desc = engine::ParseSceneText(text, "fuzz.json");
  } catch (const engine::SceneFileError&) {
    return 0;
  }
  engine::Scene scene("Fuzz", -1);
  scene.BeginAssembly();
  try {
    engine::BuildObjects(desc.objects, scene, nullptr, desc.file);
  } catch (const std::exception&) {
  }
  scene.EndAssembly();
  return 0;
}
