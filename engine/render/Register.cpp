/*
 * Makes the render components known by name and teaches Resources how to load materials, textures
 * and animator controllers. Each loader turns a resource path into a file through AssetFile and
 * returns null when no path comes back or the file does not exist; otherwise the type's FromFile
 * does the reading.
 */
#include "engine/render/Register.h"

#include <filesystem>

#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/render/Animator.h"
#include "engine/render/AssetPath.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// Yields the asset's name without its folders: "cars/red" gives "red", and a path with no slash is
// returned whole.
std::string LastSegment(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

void RegisterRenderComponents() {
  RegisterComponent<Camera>("Camera");
  RegisterComponent<MeshRenderer>("MeshRenderer");
  RegisterComponent<Light>("Light");
  RegisterComponent<ParticleSystem>("ParticleSystem");
  RegisterComponent<Animator>("Animator");
  RegisterComponent<BlobShadow>("BlobShadow");

  // Designer assets by resource path, read from assets/ on first request.
  Resources::AddLoader<Material>([](const std::string& path) -> std::shared_ptr<Material> {
    auto file = AssetFile(path, ".json");
    if (!file || !std::filesystem::exists(*file)) return nullptr;
    return Material::FromFile(*file, LastSegment(path));
  });
  Resources::AddLoader<Texture>([](const std::string& path) -> std::shared_ptr<Texture> {
    // Extensions are tried in order, so a .png wins over a .jpg of the same name.
    for (const char* ext : {".png", ".jpg"}) {
      auto file = AssetFile(path, ext);
      if (file && std::filesystem::exists(*file)) return Texture::FromFile(*file);
    }
    return nullptr;
  });
  // Controllers and materials share the .json extension; the requested type alone picks the
  // loader, not the file's content.
  Resources::AddLoader<AnimatorController>([](const std::string& path) -> std::shared_ptr<AnimatorController> {
    auto file = AssetFile(path, ".json");
    if (!file || !std::filesystem::exists(*file)) return nullptr;
    return AnimatorController::FromFile(*file, LastSegment(path));
  });
}

}  // namespace engine
