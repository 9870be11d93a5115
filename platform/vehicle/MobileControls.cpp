/*
 * Turns fingers on the screen, or the tilt of the device, into a drive request. Pointer events set
 * a hold flag on a button or an angle on the wheel, and each widget's own frame update eases its
 * value. MobileControls polls those values every frame and writes them to the shared
 * TouchControls, from which ReadPlayerRequest adds them to the keyboard and pad. The scheme is
 * read from VehicleSettings each frame rather than kept here, so a change made elsewhere takes
 * effect by the next frame. Disabling a widget or the whole set clears what it asked for.
 */
#include "platform/vehicle/MobileControls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/InputMap.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/vehicle/PlayerControls.h"
#include "platform/vehicle/VehicleSettings.h"

namespace platform {

// ---- ControlButton

void ControlButton::Describe(engine::Fields<ControlButton>& f) { f.Field("sensitivity", &ControlButton::sensitivity); }

void ControlButton::OnFrame() {
  // Moves in a straight line at `sensitivity` per second: at 8 a full press takes 1/8 s. The min
  // and max stop it at the target, so a long frame cannot overshoot.
  float target = pressed ? 1.0f : 0.0f;
  float step = sensitivity * engine::Time::deltaTime();
  value = value < target ? std::min(target, value + step) : std::max(target, value - step);
}

// Drops to zero without easing, so a button hidden while held does not come back still pressed.
void ControlButton::OnDisable() {
  pressed = false;
  value = 0;
}

void ControlButton::OnPointerDown(engine::PointerEventData&) { pressed = true; }
void ControlButton::OnPointerUp(engine::PointerEventData&) { pressed = false; }

// ---- SteeringWheel

void SteeringWheel::Describe(engine::Fields<SteeringWheel>& f) {
  f.Field("maxAngle", &SteeringWheel::maxAngle).Field("returnSpeed", &SteeringWheel::returnSpeed);
}

float SteeringWheel::PointerAngle(engine::Vec2 screen) const {
  // Without a RectTransform the centre is the pointer itself; the offset is then zero, the angle
  // is 0 and dragging turns nothing.
  engine::Vec2 centre = screen;
  if (auto* rt = object().GetComponent<engine::RectTransform>()) centre = rt->position();
  engine::Vec2 d = screen - centre;
  // Clockwise from straight up, as a wheel turns to the right.
  return glm::degrees(std::atan2(d.x, d.y));
}

// Notes both the finger's angle and the wheel's own, so taking hold anywhere on the rim does not
// make the wheel jump.
void SteeringWheel::OnPointerDown(engine::PointerEventData& e) {
  held = true;
  grabAngle_ = PointerAngle(e.position);
  startAngle_ = angle;
}

// With no threshold, small turns count from the first movement.
void SteeringWheel::OnInitializePotentialDrag(engine::PointerEventData& e) { e.useDragThreshold = false; }

void SteeringWheel::OnDrag(engine::PointerEventData& e) {
  float now = PointerAngle(e.position);
  // From 175 to -175 the difference is -350, which the loops below bring to +10.
  float turn = now - grabAngle_;
  // Across the bottom the atan2 jumps by 360; take the short way round.
  while (turn > 180) turn -= 360;
  while (turn < -180) turn += 360;
  angle = std::clamp(startAngle_ + turn, -maxAngle, maxAngle);
  // Both references move on with each event. The next turn is measured from here, and travel
  // beyond the stop is forgotten: at 140, pulling back 5 degrees gives 135 at once, however far
  // the finger had gone past.
  grabAngle_ = now;
  startAngle_ = angle;
}

void SteeringWheel::OnPointerUp(engine::PointerEventData&) { held = false; }

void SteeringWheel::OnFrame() {
  // Returns only when let go, stopping exactly at zero: from 140 degrees at 400 a second that
  // takes 0.35 s.
  if (!held) {
    float step = returnSpeed * engine::Time::deltaTime();
    angle = angle > 0 ? std::max(0.0f, angle - step) : std::min(0.0f, angle + step);
  }
  // The wheel's picture turns with it (screen rotations are counter-clockwise).
  transform().SetLocalRotation(engine::AngleAxis(-angle, {0, 0, 1}));
}

void SteeringWheel::OnDisable() {
  held = false;
  angle = 0;
}

// ---- MobileControls

void MobileControls::Describe(engine::Fields<MobileControls>& f) {
  f.Field("gasButton", &MobileControls::gasButton)
      .Field("brakeButton", &MobileControls::brakeButton)
      .Field("leftButton", &MobileControls::leftButton)
      .Field("rightButton", &MobileControls::rightButton)
      .Field("handbrakeButton", &MobileControls::handbrakeButton)
      .Field("nitroButton", &MobileControls::nitroButton)
      .Field("buttonSteering", &MobileControls::buttonSteering)
      .Field("steeringWheel", &MobileControls::steeringWheel)
      .Field("keyboardHelp", &MobileControls::keyboardHelp)
      .Field("tiltSensitivity", &MobileControls::tiltSensitivity)
      .Operation("SetControllerType", &MobileControls::SetControllerType)
      .Operation("SetButtons", &MobileControls::SetButtons)
      .Operation("SetTilt", &MobileControls::SetTilt)
      .Operation("SetSteeringWheel", &MobileControls::SetSteeringWheel);
}

int MobileControls::controllerType() const { return VehicleSettings::Get().controllerType; }

// The settings decide whether the value is accepted; the display changes only if they do.
void MobileControls::SetControllerType(int type) {
  if (VehicleSettings::Get().SetControllerType(type)) ShowScheme(type);
}

bool MobileControls::Shown() { return engine::Input::touchSeen() || VehicleSettings::Get().touchControlsForced; }

void MobileControls::ShowButtons(bool shown) {
  // Left and right are absent because ShowScheme switches them as a group. Comparing with
  // activeSelf first means the call made every frame touches an object only when its state has to
  // change.
  for (const engine::Ref<ControlButton>* b : {&gasButton, &brakeButton, &handbrakeButton, &nitroButton})
    if (ControlButton* c = b->Get(); c && c->object().activeSelf() != shown) c->object().SetActive(shown);
  // The help line takes the opposite state, so equal states mean it must flip.
  if (engine::Object* help = keyboardHelp.Get(); help && help->activeSelf() == shown) help->SetActive(!shown);
}

void MobileControls::ShowScheme(int type) {
  const bool shown = Shown();
  ShowButtons(shown);
  // No scheme is numbered -1, so both comparisons below come out false and hide their object.
  if (!shown) type = -1;  // neither the steering buttons nor the wheel
  if (engine::Object* b = buttonSteering.Get(); b && b->activeSelf() != (type == kTouchButtons)) b->SetActive(type == kTouchButtons);
  if (SteeringWheel* w = steeringWheel.Get(); w && w->object().activeSelf() != (type == kSteeringWheel))
    w->object().SetActive(type == kSteeringWheel);
}

namespace {

// The keys as the player has mapped them (the lights key is not remappable).
std::string KeyboardHelpText() {
  // Put together when the controls are enabled, not each frame, so a key remapped later shows
  // after the next enabling.
  const engine::InputMap& m = engine::InputMap::Get();
  using engine::Action;
  return m.Describe(Action::Gas) + " gas, " + m.Describe(Action::Brake) + " brake, " + m.Describe(Action::SteerLeft) +
         " and " + m.Describe(Action::SteerRight) + " steer, " + m.Describe(Action::Handbrake) + " handbrake, " +
         m.Describe(Action::Boost) + " nitro, " + m.Describe(Action::Camera) + " camera, " + m.Describe(Action::Reset) +
         " reset, L lights";
}

}  // namespace

void MobileControls::OnEnable() {
  if (engine::Object* help = keyboardHelp.Get())
    if (auto* text = help->GetComponent<engine::Text>()) text->text = KeyboardHelpText();
  ShowScheme(controllerType());
  TouchControls::Get().active = Shown();
}

// The request lives outside this component, so it must be emptied here or the last gas and
// steering would stay in it.
void MobileControls::OnDisable() {
  TouchControls& t = TouchControls::Get();
  t.active = false;
  t.request = {};
}

void MobileControls::OnFrame() {
  const int type = controllerType();
  ShowScheme(type);
  // A button that is not assigned counts as released.
  auto v = [](const engine::Ref<ControlButton>& b) { return b ? b->value : 0.0f; };
  DriveRequest r;
  r.gas = v(gasButton);
  r.brake = v(brakeButton);
  r.handbrake = v(handbrakeButton);
  // Takes the raw press, not the eased value, so nitro goes on and off at once.
  r.boost = nitroButton && nitroButton->pressed ? 1.0f : 0.0f;
  switch (type) {
    // At a sensitivity of 2.5, a tilt of 0.2 g gives half steer and 0.4 g or more gives full.
    case kTilt: r.steer = std::clamp(engine::Input::acceleration().x * tiltSensitivity, -1.0f, 1.0f); break;
    case kSteeringWheel: r.steer = steeringWheel ? steeringWheel->value() : 0; break;
    // Holding both buttons cancels out.
    default: r.steer = v(rightButton) - v(leftButton); break;
  }
  TouchControls& t = TouchControls::Get();
  t.active = Shown();
  // Hidden controls send an empty request, so tilting the device cannot steer while they are off.
  t.request = t.active ? r : DriveRequest{};
}

}  // namespace platform
