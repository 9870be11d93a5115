#pragma once
namespace game {
// The free-roam world's components, the destination records' loader and the city's assembly.
void RegisterWorld();
}  // namespace game
