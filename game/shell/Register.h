#pragma once
namespace game {
// Registers the shell's component types, scenes and templates.
void RegisterShell();
}  // namespace game
