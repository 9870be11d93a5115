// Template files. Any bytes either read as a template or give a SceneFileError, and nothing
// else; a template that reads is then built (not woken) into a scene, as a copy is.
#include <cstdint>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "tests/fuzz/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::ObjectDesc desc;
  try {
    desc = engine::ParseTemplateText(text, "fuzz.json");
  } catch (const engine::SceneFileError&) {
    return 0;
  }
  engine::Scene scene("Fuzz", -1);
  scene.BeginAssembly();
  try {
    engine::BuildObjects({desc}, scene, nullptr, "fuzz.json");
  } catch (const std::exception&) {
  }
  scene.EndAssembly();
  return 0;
}
