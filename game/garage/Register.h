#pragma once
namespace game {
// Registers the garage's component types (and the web stand-ins it calls).
void RegisterGarage();
}  // namespace game
