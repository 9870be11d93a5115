#pragma once
namespace platform {
// Registers the road navigator by name for scene files.
void RegisterNavigatorComponents();
}  // namespace platform
