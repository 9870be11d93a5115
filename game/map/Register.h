#pragma once
namespace game {
// Registers the map's components ("Map", "NavigationPoint", "Obstacle"), its settings loaders,
// its icon pictures and, when the city layout is there, the city's map picture and settings.
void RegisterMap();
}  // namespace game
