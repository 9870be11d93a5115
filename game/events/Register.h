#pragma once
namespace game {
// Registers the events' component types by name for scene files.
void RegisterEvents();
}  // namespace game
