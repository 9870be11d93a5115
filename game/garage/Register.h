#pragma once
namespace game {
// Registers the garage's component types, the web stand-ins it calls and its generated content
// (cars, wheels, pictures, music, the showroom).
void RegisterGarage();
}  // namespace game
