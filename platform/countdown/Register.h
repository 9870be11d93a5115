#pragma once
namespace platform {
// Registers the countdown timer widget by name for scene files.
void RegisterCountdownComponents();
}  // namespace platform
