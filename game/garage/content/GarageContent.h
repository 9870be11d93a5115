#pragma once
// The garage's generated content: the car catalogue ("Cars/..."), the wheel catalogue
// ("wheels/Wheel_01".."Wheel_26") with its preview pictures ("WheelsPreview/wheel_01"...), the
// paint picker's colour field ("textures/ColorField") and the garage music ("sounds/GarageMusic").
// Cars and wheels are built from simple solids; the game's components on them are added by
// their registered names, as a template file would.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace game::content {

void RegisterGarageContent();

// The catalogue as built: template names in catalogue order. Each car is registered twice
// from one description: "Cars/" + name for the showroom, "NetVehicles/" + name to drive.
std::vector<std::string> GarageCarNames();

// Where a catalogue car's body and wheels are, in its root's frame (the ground at y = 0, the
// nose towards +z): the lower body's side profile as (z, y) points, and the wheel centres.
struct CarLayout {
  std::vector<engine::Vec2> profile;
  float halfWidth = 0, wheelRadius = 0;
  std::array<engine::Vec3, 4> wheels;  // FL, FR, RL, RR
};
std::optional<CarLayout> GarageCarLayout(const std::string& name);
int GarageWheelSetCount();

// Exposed for the preview pictures and tests: the colour of the colour field at u, v (0..1,
// v up): hue across, white at the top through the pure hue in the middle to black at the bottom.
engine::Color ColorFieldAt(float u, float v);

namespace detail {
void RegisterCars();
void RegisterWheels();
void RegisterShowroom();
void RegisterUiSprites();
}  // namespace detail

}  // namespace game::content
