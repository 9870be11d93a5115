#pragma once
// Script steps of the map: the mouse wheel, which zooms the full map.
namespace engine {
class ScriptSteps;
}

namespace game {
void AddMapSteps(engine::ScriptSteps& steps);
}  // namespace game
