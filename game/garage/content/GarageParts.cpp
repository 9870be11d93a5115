/*
 * Places generated meshes in a scene and hands out generated pictures and sounds. Part builds on
 * Empty and adds a renderer with one mesh and one material, while AddNamed configures components
 * through reflection, without their C++ types. Picture and Sound keep their masters in the running
 * engine's GeneratedContent, under separate key prefixes, and return copies.
 */
#include "game/garage/content/GarageParts.h"

#include <stdexcept>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/GeneratedContent.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"

namespace game::content::parts {

using namespace engine;

Object* Empty(Scene& s, Object* parent, const std::string& name, Vec3 position) {
  Object* o = s.CreateObject(name, parent);
  o->transform().SetLocalPosition(position);
  return o;
}

Object* Part(Scene& s, Object* parent, const std::string& name, const std::shared_ptr<const Mesh>& mesh,
             const std::shared_ptr<Material>& material, Vec3 position) {
  Object* o = Empty(s, parent, name, position);
  auto* r = o->AddComponent<MeshRenderer>();
  r->SetMesh(mesh);
  r->sharedMaterials = {material};
  return o;
}

void AddNamed(Object& o, const std::string& type, const std::map<std::string, Value>& fields) {
  Component* c = o.AddComponentByName(type);
  if (!c) throw std::runtime_error("no component type '" + type + "'");
  FieldContext ctx;
  ctx.self = &o;
  // A field that looks up an object by name through this context gets null, whatever the name.
  ctx.resolve = [](const std::string&) -> Object* { return nullptr; };
  // The map yields fields in name order, not as the caller wrote them. A throw part-way leaves the
  // component and the fields already set on the object.
  for (const auto& [name, value] : fields) {
    const FieldInfo* f = c->typeInfo()->FindField(name);
    if (!f) throw std::runtime_error(type + " has no field '" + name + "'");
    f->set(*c, value, ctx);
  }
}

std::shared_ptr<Material> Paint(const std::string& name, Color c) { return std::make_shared<Material>(name, c); }

std::shared_ptr<Texture> Picture(const std::string& name, int width, int height,
                                 const std::function<void(Texture&)>& draw) {
  // The key holds only the name, so pictures that differ in size or drawing need different names.
  auto made = Engine::Get().Service<GeneratedContent>().Get<Texture>("pictures/" + name, [&] {
    auto fresh = std::make_shared<Texture>(width, height, Color::Clear());
    draw(*fresh);
    return std::shared_ptr<const Texture>(fresh);
  });
  // Each user gets its own texture (its upload handle, its edits), over the pixels made once.
  auto copy = std::make_shared<Texture>(made->width(), made->height());
  copy->mutableRgba() = made->rgba();
  copy->name = name;
  return copy;
}

std::shared_ptr<AudioClip> Sound(const std::string& name, const std::function<std::shared_ptr<AudioClip>()>& compose) {
  auto made = Engine::Get().Service<GeneratedContent>().Get<AudioClip>("sounds/" + name, [&] {
    return std::shared_ptr<const AudioClip>(compose());
  });
  // Dereferenced unchecked, so compose must return a clip, not null.
  auto copy = std::make_shared<AudioClip>(*made);
  copy->name = name;
  return copy;
}

}  // namespace game::content::parts
