#pragma once
// The engine's clocks. During physics steps deltaTime reads the fixed step.
#include <cstdint>

namespace engine {

class Time {
 public:
  static float deltaTime();          // scaled frame time (fixed step inside physics steps)
  static float unscaledDeltaTime();
  static float fixedDeltaTime();     // 0.02 s unless changed
  static void SetFixedDeltaTime(float seconds);
  static double time();              // scaled game time since start-up
  static double unscaledTime();
  static double realtimeSinceStartup();  // wall clock (simulated when headless)
  static uint64_t frameCount();
  static float timeScale();
  static void SetTimeScale(float scale);
  static bool inPhysicsStep();
};

// Clock state, owned by the engine.
struct Clock {
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  double time = 0;
  double unscaledTime = 0;
  double realTime = 0;
  double frameSeconds = 0;  // the length this frame was run with, exactly as the caller gave it
  double physicsAccumulator = 0;
  double fixedTime = 0;
  uint64_t frameCount = 0;
  float timeScale = 1;
  bool inPhysicsStep = false;
  int maxPhysicsStepsPerFrame = 5;  // so a slow frame cannot spiral
};

}  // namespace engine
