#pragma once
namespace content {
// Registers the scene "PhysicsDemo" (build index 100): flat ground, a few crates and a
// four-wheel car on WheelColliders driven with the arrow keys or WASD (space brakes), seen by
// a camera that follows the car.
void RegisterPhysicsDemo();
}  // namespace content
