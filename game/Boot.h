#pragma once
// Everything the game registers before its first scene: component types of every layer, the
// designer data (scenes and templates from assets/), and the scenes assembled by code.
namespace game {
void RegisterAll();
}  // namespace game
