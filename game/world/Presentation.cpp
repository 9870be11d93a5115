/*
 * Holds small, separate scene components: two intro cameras, signs and wheels that follow
 * something, a walking character, a frame-rate readout and ambient sounds. They do not call each
 * other, and they test their references before use, so a missing target leaves out its step. The
 * largest, the countdown intro, splits its work: OnFrame advances the countdown and the camera
 * positions once a second, while OnLateFrame moves the camera and, when the intro ends, hands over
 * to the chase camera, fades the label and destroys the object.
 */
#include "game/world/Presentation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Sequence.h"
#include "engine/core/Time.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Gui.h"
#include "game/world/LocalCar.h"

namespace game {

using engine::Object;

// ---- intro camera --------------------------------------------------------------------------

void CinematicCameraByOrvo::PutAt(int index) {
  if (index < 0 || size_t(index) >= cameraPositions.size()) return;
  if (Object* pose = cameraPositions[size_t(index)].Get())
    object().transform().SetPositionAndRotation(pose->transform().position(), pose->transform().rotation());
}

void CinematicCameraByOrvo::OnStart() {
  // Positions are used in pairs, a start at posA and a target at posB; an odd count is logged but
  // the intro still runs.
  if (cameraPositions.size() % 2 != 0) engine::Log::Error(kOddError);
  PutAt(posA);
  if (engine::Text* t = countDown.Get()) t->object().SetActive(true);
  // What is switched off from here on, the canvas, the cars and the chase camera, comes back in
  // OnLateFrame's handover.
  if (Object* c = allCanvas.Get()) c->SetActive(false);
  for (auto& car : cars)
    if (auto* c = car.Get()) c->isAwake = false;
  SetEnabled(true);
  if (engine::Camera* c = chase_camera.Get()) c->SetEnabled(false);
}

void CinematicCameraByOrvo::OnFrame() {
  if (!startIntro) return;
  if (time >= 1 && time <= 3)
    if (engine::Text* t = countDown.Get()) t->text = std::to_string(time);
  // Ticks fall on whole seconds of real time: at 12.4 nextUpdate becomes 13, so the first interval
  // can be shorter than a second. A frame lasting several seconds still gives one tick.
  const double clock = engine::Time::realtimeSinceStartup();
  if (clock >= double(nextUpdate)) {
    nextUpdate = int32_t(std::floor(clock)) + 1;
    // With 6 positions and posA starting at 0, two ticks move it to 2 and 4; the third finds 6 > 4
    // and ends the intro. If time started at 3, that same tick brings it to 0 and shows GO!.
    if (posA + 2 > int(cameraPositions.size()) - 2) {
      startIntro = false;
    } else {
      posA += 2;
      posB += 2;
    }
    PutAt(posA);
    time -= 1;
    if (time == 0)
      if (engine::Text* t = countDown.Get()) t->text = "GO!";
  }
}

void CinematicCameraByOrvo::OnLateFrame() {
  const float dt = engine::Time::deltaTime();
  if (startIntro) {
    if (posB >= 0 && size_t(posB) < cameraPositions.size())
      if (Object* target = cameraPositions[size_t(posB)].Get()) {
        engine::Transform& t = object().transform();
        // Covers a fraction dt of the remaining way each frame, so the camera slows as it nears
        // the target: at 0.02 s a frame about 36% is left after a second. The min keeps a long
        // frame from overshooting.
        engine::Vec3 p = t.position() + (target->transform().position() - t.position()) * std::min(1.0f, dt);
        t.SetPositionAndRotation(p, glm::slerp(t.rotation(), target->transform().rotation(), std::min(1.0f, dt)));
      }
    return;
  }
  // Runs once, on the first late frame without the intro. The component itself stays enabled
  // because the label still has to fade.
  if (!handedOver_) {
    handedOver_ = true;
    if (engine::Camera* c = chase_camera.Get()) c->SetEnabled(true);
    if (Object* c = allCanvas.Get()) c->SetActive(true);
    for (auto& car : cars)
      if (auto* c = car.Get()) c->isAwake = true;
    if (auto* own = object().GetComponent<engine::Camera>()) own->SetEnabled(false);
    if (engine::Text* t = countDown.Get()) fadeFrom_ = t->color;
    fade_ = 0.01f;
  }
  engine::Text* label = countDown.Get();
  if (fade_ < fadeOutTime) {
    // Alpha is computed from the colour saved at the handover, not from the current one, so the
    // steps do not compound: a quarter of the way through, 75% of it is left.
    float k = std::min(1.0f, fade_ / std::max(1e-4f, fadeOutTime));
    if (label) label->color = {fadeFrom_.r, fadeFrom_.g, fadeFrom_.b, fadeFrom_.a * (1 - k)};
    fade_ += dt;
    return;
  }
  if (label) label->object().SetActive(false);
  SetEnabled(false);
  engine::Destroy(&object());
}

void CinematicCameraByOrvo::Describe(engine::Fields<CinematicCameraByOrvo>& f) {
  f.Field("cameraPositions", &CinematicCameraByOrvo::cameraPositions)
      .Field("cars", &CinematicCameraByOrvo::cars)
      .Field("countDown", &CinematicCameraByOrvo::countDown)
      .Field("allCanvas", &CinematicCameraByOrvo::allCanvas)
      .Field("chase_camera", &CinematicCameraByOrvo::chase_camera)
      .Field("posA", &CinematicCameraByOrvo::posA)
      .Field("posB", &CinematicCameraByOrvo::posB)
      .Field("nextUpdate", &CinematicCameraByOrvo::nextUpdate)
      .Field("startIntro", &CinematicCameraByOrvo::startIntro)
      .Field("time", &CinematicCameraByOrvo::time)
      .Field("fadeOutTime", &CinematicCameraByOrvo::fadeOutTime);
}

void CinematicCameraTobel::OnStart() {
  if (Object* o = chaseCamera.Get()) o->SetActive(false);
  if (Object* o = driveCanvas.Get()) o->SetActive(false);
}

// Undoes OnStart; until it is called, this component leaves the chase camera and the canvas off.
void CinematicCameraTobel::AnimationStop() {
  if (Object* o = chaseCamera.Get()) o->SetActive(true);
  if (Object* o = driveCanvas.Get()) o->SetActive(true);
  object().SetActive(false);
}

void CinematicCameraTobel::Describe(engine::Fields<CinematicCameraTobel>& f) {
  f.Field("chaseCamera", &CinematicCameraTobel::chaseCamera)
      .Field("driveCanvas", &CinematicCameraTobel::driveCanvas)
      .Operation("AnimationStop", &CinematicCameraTobel::AnimationStop);
}

// ---- signs, interiors, wheels --------------------------------------------------------------

void FacingCamera::OnPhysicsStep() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  engine::Transform& t = object().transform();
  engine::Vec3 own = t.position();
  // The point opposite the camera, so the sign's forward axis points away from it: sign at x = 10
  // and camera at x = 4 give 16. When the two coincide there is no direction, and the turn is
  // skipped.
  engine::Vec3 away = own + (own - cam->object().transform().position());
  if (glm::length(away - own) > 1e-4f) t.LookAt(away);
}

void SwitchInterior::Switch(bool interior) {
  Object* in = Interior.Get();
  Object* out = Exterior.Get();
  // With this flag set both parts are shown and the argument has no effect.
  if (isDependentWithExterior) {
    if (in) in->SetActive(true);
    if (out) out->SetActive(true);
  } else if (interior) {
    if (in) in->SetActive(true);
    if (out) out->SetActive(false);
  } else {
    if (in) in->SetActive(false);
    if (out) out->SetActive(true);
  }
}

void SwitchInterior::Describe(engine::Fields<SwitchInterior>& f) {
  f.Field("isDependentWithExterior", &SwitchInterior::isDependentWithExterior)
      .Field("Interior", &SwitchInterior::Interior)
      .Field("Exterior", &SwitchInterior::Exterior)
      .Operation("Switch", &SwitchInterior::Switch);
}

void CarWheelByOrvo::OnFrame() {
  engine::WheelCollider* w = targetWheel.Get();
  if (!w) return;
  w->GetWorldPose(wheelPosition, wheelRotation);
  object().transform().SetPositionAndRotation(wheelPosition, wheelRotation);
}

void CarWheelByOrvo::Describe(engine::Fields<CarWheelByOrvo>& f) {
  f.Field("targetWheel", &CarWheelByOrvo::targetWheel)
      .Field("wheelPosition", &CarWheelByOrvo::wheelPosition)
      .Field("wheelRotation", &CarWheelByOrvo::wheelRotation);
}

// ---- walking character ---------------------------------------------------------------------

void CharacterControl::OnStart() {
  // The engine has no pointer lock; the mouse's movement is read as it comes.
  charController = object().GetComponent<engine::CharacterController>();
  cam = object().FindChild("Camera");
}

void CharacterControl::OnFrame() {
  const float dt = engine::Time::deltaTime();
  const float dx = engine::Input::GetAxis("Mouse X") * sensitivity * dt;
  const float dy = engine::Input::GetAxis("Mouse Y") * sensitivity * dt;
  xRotation -= dy;
  // Pitch goes to the camera child and yaw to the body, so looking up or down does not tilt the
  // walking direction.
  if (Object* c = cam.Get()) c->transform().SetLocalRotation(engine::AngleAxis(std::clamp(xRotation, -70.0f, 70.0f), {1, 0, 0}));
  engine::Transform& t = object().transform();
  t.SetRotation(engine::AngleAxis(dx, engine::kUp) * t.rotation());
  engine::Vec3 dir = t.right() * engine::Input::GetAxis("Horizontal") + t.forward() * engine::Input::GetAxis("Vertical");
  // Two keys at once give a length of 1.41, cut to 1 so that diagonals are not faster; shorter
  // input is kept and walks slower.
  if (glm::length(dir) > 1) dir = glm::normalize(dir);
  float pace = speed * (engine::Input::GetKey(engine::Key::LeftShift) ? 1.6f : 1.0f);
  if (engine::CharacterController* cc = charController.Get()) cc->SimpleMove(dir * pace);
}

void CharacterControl::Describe(engine::Fields<CharacterControl>& f) {
  f.Field("speed", &CharacterControl::speed)
      .Field("sensitivity", &CharacterControl::sensitivity)
      .Field("xRotation", &CharacterControl::xRotation)
      .Field("cam", &CharacterControl::cam)
      .Field("charController", &CharacterControl::charController);
}

// ---- frame rate ----------------------------------------------------------------------------

engine::Sequence FPS::Measure() {
  for (;;) {
    const uint64_t frames = engine::Time::frameCount();
    const double real = engine::Time::realtimeSinceStartup();
    // The wait may not last exactly frequency seconds, so the frame count is divided by the
    // measured real time: 31 frames in 0.52 s give FPS: 60. A span of 0 leaves the old text.
    co_await engine::WaitSeconds(frequency);
    const double span = engine::Time::realtimeSinceStartup() - real;
    if (span > 0) fps = "FPS: " + std::to_string(std::llround(double(engine::Time::frameCount() - frames) / span));
  }
}

void FPS::OnStart() { StartSequence(Measure()); }

// Bottom right: the top right corner is the minimap's.
void FPS::OnGui() {
  engine::Gui::Label({float(engine::Screen::width()) - 100, float(engine::Screen::height()) - 30, 150, 20}, fps);
}

void FPS::Describe(engine::Fields<FPS>& f) { f.Field("frequency", &FPS::frequency).Field("fps", &FPS::fps); }

// ---- ambient sounds ------------------------------------------------------------------------

void OneshotSoundRandomizer::Schedule() {
  // Drawn from the run's random source, so a replay repeats it. PlaySound calls this again after
  // starting a clip, which forms the loop; the delay counts from the clip's start, not its end.
  lastDelay_ = RandomRange(MinWaitDuration, MaxWaitDuration);
  Invoke(&OneshotSoundRandomizer::PlaySound, lastDelay_);
}

void OneshotSoundRandomizer::OnStart() {
  source = object().GetComponent<engine::AudioSource>();
  if (!source) {
    engine::Log::Error(kNoSource);
    return;
  }
  Schedule();
}

void OneshotSoundRandomizer::PlaySound() {
  engine::AudioSource* s = source.Get();
  // Returning here or at the empty clip below skips Schedule, so the sounds stop after one error
  // line.
  if (!s || Clips.empty()) {
    engine::Log::Error(kNoClip);
    return;
  }
  const auto& clip = Clips[size_t(RandomInt(0, int(Clips.size()) - 1))];
  if (!clip) {
    engine::Log::Error(kNoClip);
    return;
  }
  s->clip = clip;
  s->Play();
  Schedule();
}

void OneshotSoundRandomizer::Describe(engine::Fields<OneshotSoundRandomizer>& f) {
  f.Field("Clips", &OneshotSoundRandomizer::Clips)
      .Field("MinWaitDuration", &OneshotSoundRandomizer::MinWaitDuration)
      .Field("MaxWaitDuration", &OneshotSoundRandomizer::MaxWaitDuration)
      .Field("source", &OneshotSoundRandomizer::source)
      .ReadOnly("lastDelay", &OneshotSoundRandomizer::lastDelay)
      .Operation("PlaySound", &OneshotSoundRandomizer::PlaySound);
}

void PlayAnimOnAwake::OnAwake() {
  if (engine::Animator* a = animator.Get()) a->Play(animName);
}

void PlayAnimOnAwake::Describe(engine::Fields<PlayAnimOnAwake>& f) {
  f.Field("animator", &PlayAnimOnAwake::animator).Field("animName", &PlayAnimOnAwake::animName);
}

void MyVirtualCursor::OnFrame() {
  // The result goes to the log alone, one line for each frame in which the pointer is over a
  // graphic.
  engine::EventSystem* events = engine::EventSystem::current();
  if (!events) return;
  if (engine::Graphic* hit = events->HitTest(engine::Input::mousePosition())) engine::Log::Info("Hit " + hit->object().name());
}

}  // namespace game
