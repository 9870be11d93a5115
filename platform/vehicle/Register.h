#pragma once
namespace platform {
// Registers the vehicle package's component types by name for scene files.
void RegisterVehicleComponents();
}  // namespace platform
