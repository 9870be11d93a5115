#pragma once
// The on-screen controls: gas, brake, handbrake and nitro buttons and one of three steering
// schemes, chosen in the run's vehicle settings: 0 left and right buttons, 1 tilting the
// device, 2 a steering wheel turned by a finger. What they ask for goes to the player's car
// through TouchControls. On a desktop they stay hidden until a finger touches the screen
// (or the settings force them on): a mouse and a keyboard need no buttons over the road.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/PointerEvents.h"

namespace platform {

// A hold button: pressed while a pointer is down on it; its value eases to 1 and back.
class ControlButton : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
 public:
  float sensitivity = 8;  // per second
  float value = 0;
  bool pressed = false;

  static void Describe(engine::Fields<ControlButton>& f);
  void OnFrame() override;
  void OnDisable() override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
};

// A steering wheel: dragging turns it about its centre up to maxAngle either way; let go, it
// turns back at returnSpeed. Its value is the turn as -1..1, right positive.
class SteeringWheel : public engine::Component,
                      public engine::IPointerDownHandler,
                      public engine::IDragHandler,
                      public engine::IPointerUpHandler,
                      public engine::IInitializePotentialDragHandler {
 public:
  float maxAngle = 140;     // degrees
  float returnSpeed = 400;  // degrees a second
  float angle = 0;          // degrees, right positive
  bool held = false;

  static void Describe(engine::Fields<SteeringWheel>& f);
  void OnFrame() override;
  void OnDisable() override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  float value() const { return angle / maxAngle; }

 private:
  float PointerAngle(engine::Vec2 screen) const;
  float grabAngle_ = 0, startAngle_ = 0;
};

class MobileControls : public engine::Component {
 public:
  engine::Ref<ControlButton> gasButton, brakeButton, leftButton, rightButton, handbrakeButton, nitroButton;
  engine::Ref<engine::Object> buttonSteering;  // the left and right buttons' group (scheme 0)
  engine::Ref<SteeringWheel> steeringWheel;    // scheme 2
  engine::Ref<engine::Object> keyboardHelp;    // the keys' help line: shown while the buttons are not
  float tiltSensitivity = 2.5f;                // steer per g of sideways tilt (scheme 1)

  static void Describe(engine::Fields<MobileControls>& f);
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

  // The steering scheme in use: 0 buttons, 1 tilt, 2 steering wheel.
  int controllerType() const;
  // Whether the on-screen controls show: after the first touch, or when the settings say so.
  static bool Shown();
  // Bound to the scheme buttons of a settings screen; out-of-range values are ignored.
  void SetControllerType(int type);
  void SetButtons() { SetControllerType(0); }
  void SetTilt() { SetControllerType(1); }
  void SetSteeringWheel() { SetControllerType(2); }

 private:
  void ShowScheme(int type);
  void ShowButtons(bool shown);
};

}  // namespace platform
