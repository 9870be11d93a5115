#pragma once
// Scene and template files (JSON) and the builder that turns them into objects.
//
//   { "name": "Garage", "buildIndex": 1, "assemble": ["GarageShowroom"],
//     "objects": [
//       { "name": "Canvas", "tag": "Untagged", "active": true, "static": false,
//         "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//         "components": [ { "type": "Canvas" },
//                         { "type": "Slider", "enabled": true, "fields": { "maxValue": 100 } } ],
//         "children": [ ... ] },
//       { "name": "Car", "template": "Cars/Car_01", "position": [0, 0, 5] },
//       { "name": "Loose", "parent": "Canvas/Panel" } ] }
//
// A template file holds one object under "object". Field values follow the field's kind;
// object references are paths: "." is the object itself, "./a/b" is below it, anything else
// starts at the file's root objects ("Canvas/Panel/playButton").
//
// A "template" entry copies the template in place and changes the copy: the keys it gives
// (name, tag, active, static, position, rotation, scale) replace the template's; a component
// entry whose type the copy's object has sets fields on that component (the second entry of a
// type on the second such component), any other is added; a child entry with "child": PATH
// changes the copy's object at that path the same way (it may rename it with "name", and
// holds "child" entries of its own), any other child entry is a new child.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Value.h"

namespace engine {

class Object;
class Scene;

class SceneFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ComponentDesc {
  std::string type;
  bool enabled = true, hasEnabled = false;
  std::vector<std::pair<std::string, Value>> fields;
};

struct ObjectDesc {
  std::string name;
  std::string tag = "Untagged";
  bool active = true;
  bool isStatic = false;
  bool hasTag = false, hasActive = false, hasStatic = false;
  bool hasPosition = false, hasRotation = false, hasScale = false;
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
  std::string templatePath;  // instantiate this template here
  std::string childPath;     // under a template copy: change the copy's object at this path
  std::string parentPath;    // flat lists: the parent by path among earlier objects
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
};

struct SceneFileDesc {
  std::string file;
  std::string name;
  int buildIndex = -1;
  std::vector<std::string> assemble;
  std::vector<ObjectDesc> objects;
};

// Reading a file gives a plain description: JSON checked for its shape and kinds, nesting
// limited (kMaxJsonDepth), nothing resolved. It touches no registry, so background loads run it
// on a worker thread. Throws SceneFileError (and nothing else) naming the file, the object and
// the field.
SceneFileDesc ParseSceneFile(const std::string& path);
SceneFileDesc ParseSceneText(const std::string& text, const std::string& fileLabel);
ObjectDesc ParseTemplateFile(const std::string& path);
ObjectDesc ParseTemplateText(const std::string& text, const std::string& fileLabel);

// Main thread. Resolves what the description names (component types and fields, templates,
// object references) and creates the objects, their components and fields in scene under
// parent; the caller holds the scene's assembly open, so nothing is awake yet. Returns the
// created roots; throws SceneFileError before creating anything when a type, field or template
// is unknown.
std::vector<Object*> BuildObjects(const std::vector<ObjectDesc>& entries, Scene& scene, Object* parent,
                                  const std::string& fileLabel);

// Wakes every component created in scene since creation index `since`, in creation order.
void AwakeCreatedSince(Scene& scene, uint64_t since);
uint64_t NextCreationIndex(const Scene& scene);

}  // namespace engine
