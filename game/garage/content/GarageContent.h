#pragma once
// The garage's generated content: the car catalogue ("Cars/..."), the wheel catalogue
// ("wheels/Wheel_01".."Wheel_26") with its preview pictures ("WheelsPreview/wheel_01"...), the
// paint picker's colour field ("textures/ColorField") and the garage music ("sounds/GarageMusic").
// Cars and wheels are built from simple solids; the game's components on them are added by
// their registered names, as a template file would.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace game::content {

void RegisterGarageContent();

// The catalogue as built: template names in catalogue order.
std::vector<std::string> GarageCarNames();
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
