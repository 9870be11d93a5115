/*
 * Declares components that hold no references to one another. Apart from SwitchInterior, which
 * waits for a call to Switch, each gets control from the engine through the callbacks it
 * overrides, such as OnStart, OnFrame or OnGui. Settings and references to scene objects are
 * public fields, while running state such as a fade or the last delay sits in private members. The
 * static Describe takes the field list of its class, and RegisterWorld registers each type under
 * its class name.
 */
#pragma once
// Small components for what the player sees and hears around the driving: the race intro
// cameras, signs that face the camera, the car's interior swap, wheel models that follow their
// physics wheels, a walking character, the frame-rate readout, ambient sounds at random
// intervals, an animation started on awake, and a diagnostic of the control under the pointer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/events/AIControllerByOrvo.h"
#include "platform/vehicle/InteriorSwitch.h"

namespace game {

// handedOver_, fade_ and fadeFrom_ belong to one instance and are private, so code outside the
// class cannot set them; a new instance starts not handed over, with a fade of 0 and an opaque
// white colour.
class CinematicCameraByOrvo : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> cameraPositions;
  std::vector<engine::Ref<AIControllerByOrvo>> cars;
  engine::Ref<engine::Text> countDown;
  engine::Ref<engine::Object> allCanvas;
  engine::Ref<engine::Camera> chase_camera;
  int32_t posA = 0;
  int32_t posB = 1;
  int32_t nextUpdate = 1;
  bool startIntro = true;
  int32_t time = 4;
  float fadeOutTime = 1;

  static constexpr const char* kOddError = "No odd camera position number assigned";

  void OnStart() override;
  void OnFrame() override;
  void OnLateFrame() override;
  static void Describe(engine::Fields<CinematicCameraByOrvo>& f);

 private:
  void PutAt(int index);
  bool handedOver_ = false;
  float fade_ = 0;
  engine::Color fadeFrom_{1, 1, 1, 1};
};

class CinematicCameraTobel : public engine::Component {
 public:
  engine::Ref<engine::Object> chaseCamera;
  engine::Ref<engine::Object> driveCanvas;

  void OnStart() override;
  // Not one of the engine callbacks overridden here, so it needs a caller of its own.
  void AnimationStop();
  static void Describe(engine::Fields<CinematicCameraTobel>& f);
};

class FacingCamera : public engine::Component {
 public:
  // The one update in these classes that follows the physics step rather than the drawn frame, so
  // a drawn frame may pass with no step or with several.
  void OnPhysicsStep() override;
  static void Describe(engine::Fields<FacingCamera>&) {}
};

// The platform base lets code that knows only InteriorSwitch call Switch on this component without
// depending on the game's type.
class SwitchInterior : public engine::Component, public platform::InteriorSwitch {
 public:
  bool isDependentWithExterior = false;
  engine::Ref<engine::Object> Interior;
  engine::Ref<engine::Object> Exterior;

  void Switch(bool interior) override;
  static void Describe(engine::Fields<SwitchInterior>& f);
};

class CarWheelByOrvo : public engine::Component {
 public:
  engine::Ref<engine::WheelCollider> targetWheel;
  engine::Vec3 wheelPosition{0, 0, 0};
  engine::Quat wheelRotation{1, 0, 0, 0};

  void OnFrame() override;
  static void Describe(engine::Fields<CarWheelByOrvo>& f);
};

class CharacterControl : public engine::Component {
 public:
  float speed = 10;
  float sensitivity = 100;
  float xRotation = 0;
  engine::Ref<engine::Object> cam;
  engine::Ref<engine::CharacterController> charController;

  void OnStart() override;
  void OnFrame() override;
  static void Describe(engine::Fields<CharacterControl>& f);
};

class FPS : public engine::Component {
 public:
  float frequency = 1;
  std::string fps;

  void OnStart() override;
  void OnGui() override;
  static void Describe(engine::Fields<FPS>& f);

 private:
  engine::Sequence Measure();
};

class OneshotSoundRandomizer : public engine::Component {
 public:
  // Ownership is shared: a clip stays alive at least as long as its entry in this list.
  std::vector<std::shared_ptr<engine::AudioClip>> Clips;
  float MinWaitDuration = 4;
  float MaxWaitDuration = 10;
  engine::Ref<engine::AudioSource> source;

  static constexpr const char* kNoSource = "Could Not Find Audio source for sound randomizer!";
  static constexpr const char* kNoClip = "Sound Randomizer: Could not find any valid clip!";

  void OnStart() override;
  void PlaySound();
  // The delay of the play scheduled last, seconds; -1 before the first.
  float lastDelay() const { return lastDelay_; }
  static void Describe(engine::Fields<OneshotSoundRandomizer>& f);

 private:
  void Schedule();
  // Lies below the default range of 4 to 10 seconds, so with those settings -1 cannot be taken for
  // a real wait.
  float lastDelay_ = -1;
};

class PlayAnimOnAwake : public engine::Component {
 public:
  engine::Ref<engine::Animator> animator;
  std::string animName;

  void OnAwake() override;
  static void Describe(engine::Fields<PlayAnimOnAwake>& f);
};

class MyVirtualCursor : public engine::Component {
 public:
  void OnFrame() override;
  // The class declares no data members, so there is nothing to list.
  static void Describe(engine::Fields<MyVirtualCursor>&) {}
};

}  // namespace game
