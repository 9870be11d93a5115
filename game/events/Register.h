#pragma once
namespace game {
// Registers the events' component types by name for scene files, and the DrivingRange assembly.
void RegisterEvents();
}  // namespace game
