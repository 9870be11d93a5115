#pragma once
namespace platform {
// Registers the network object by name for scene and template files.
void RegisterOnlineComponents();
}  // namespace platform
