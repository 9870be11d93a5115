#pragma once
namespace platform {
// Registers the traffic package's component types by name for scene files.
void RegisterTrafficComponents();
}  // namespace platform
