#pragma once
namespace engine {
class ScriptSteps;
}
namespace game {
// `expect online ...`, `expect room-players N`, `expect remote-car NAME true|false`.
void AddOnlineSteps(engine::ScriptSteps& steps);
}  // namespace game
