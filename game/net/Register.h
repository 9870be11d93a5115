#pragma once
namespace game {
// Registers the online multiplayer components by name.
void RegisterNet();
}  // namespace game
