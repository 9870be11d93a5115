#pragma once
// Shared by the car and wheel generators: objects with a generated mesh, and game components
// added by their registered names with designer values, as a template file would set them.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Value.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {
class AudioClip;
}

namespace engine {
class Object;
class Scene;
}  // namespace engine

namespace game::content::parts {

engine::Object* Part(engine::Scene& s, engine::Object* parent, const std::string& name,
                     const std::shared_ptr<const engine::Mesh>& mesh, const std::shared_ptr<engine::Material>& material,
                     engine::Vec3 position = {0, 0, 0});
engine::Object* Empty(engine::Scene& s, engine::Object* parent, const std::string& name, engine::Vec3 position = {0, 0, 0});
// Adds a registered component by name and sets its fields; an unknown name or field is an
// error naming them (the template copy fails, as a broken template file would).
void AddNamed(engine::Object& o, const std::string& type, const std::map<std::string, engine::Value>& fields = {});
std::shared_ptr<engine::Material> Paint(const std::string& name, engine::Color c);

// A generated picture: drawn once in the engine's run (the drawing is a pure function of its
// name) and kept in its GeneratedContent, then copied into a fresh texture for each user.
std::shared_ptr<engine::Texture> Picture(const std::string& name, int width, int height,
                                         const std::function<void(engine::Texture&)>& draw);
// A generated sound, composed once in the engine's run the same way.
std::shared_ptr<engine::AudioClip> Sound(const std::string& name,
                                         const std::function<std::shared_ptr<engine::AudioClip>()>& compose);

}  // namespace game::content::parts
