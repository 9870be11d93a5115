#pragma once
namespace engine {
// Registers this module's component types (and asset loaders) by name for scene files.
void RegisterPhysicsComponents();
}  // namespace engine
