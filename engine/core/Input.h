#pragma once
// Input state for the current frame, filled by the backend before anything else runs.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class Key {
  None, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl, RightControl,
  LeftAlt, RightAlt, Up, Down, Left, Right, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};
Key KeyFromName(const std::string& name);  // "a", "space", "left", "return", "f1"... ; None if unknown
std::string KeyName(Key k);

// Buttons of a game controller, by their position on a standard pad.
enum class PadButton { A, B, X, Y, LeftShoulder, RightShoulder, Back, Start, Count };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0, 0};       // screen pixels, origin bottom-left
  Vec2 deltaPosition{0, 0};
};

// Raw state the backends write. Edges (down/up this frame) are cleared at each frame start.
struct InputState {
  bool keyHeld[static_cast<int>(Key::Count)] = {};
  bool keyDown[static_cast<int>(Key::Count)] = {};
  bool keyUp[static_cast<int>(Key::Count)] = {};
  bool mouseHeld[3] = {};
  bool mouseDown[3] = {};
  bool mouseUp[3] = {};
  Vec2 mousePosition{0, 0};  // screen pixels, origin bottom-left
  Vec2 mouseDelta{0, 0};
  Vec2 scroll{0, 0};
  std::vector<Touch> touches;
  // Analogue axes of a game controller, -1..1, added to the keyboard axes.
  float padHorizontal = 0, padVertical = 0;
  // The pad's triggers, 0..1, and its buttons.
  float padLeftTrigger = 0, padRightTrigger = 0;
  bool padHeld[static_cast<int>(PadButton::Count)] = {};
  bool padDown[static_cast<int>(PadButton::Count)] = {};
  // The device's accelerometer in units of g, device axes (x to the right of the screen, y up
  // it, z out of it); zero where there is none. Tilt steering reads x.
  Vec3 acceleration{0, 0, 0};
  bool anyKeyDown = false;
  // A finger has touched the screen since the engine started (never cleared): a desktop shows
  // its on-screen touch controls only from then on.
  bool touchSeen = false;

  void BeginFrame();  // clear edges and deltas; end finished touches
  void SetKey(Key k, bool down);
  void SetMouseButton(int button, bool down);
  void SetPadButton(PadButton b, bool down);
  void MoveMouse(Vec2 position);
  void AddScroll(Vec2 s) { scroll += s; }
  void SetTouch(int fingerId, TouchPhase phase, Vec2 position);
};

class Input {
 public:
  static bool GetKey(Key k);
  static bool GetKeyDown(Key k);
  static bool GetKeyUp(Key k);
  static bool anyKeyDown();  // any key, mouse button or touch went down this frame
  static bool GetMouseButton(int b);
  static bool GetMouseButtonDown(int b);
  static bool GetMouseButtonUp(int b);
  static Vec2 mousePosition();
  static Vec2 mouseDelta();
  static Vec2 mouseScrollDelta();
  static int touchCount();
  static bool touchSeen();  // any touch since the engine started
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  // "Horizontal", "Vertical" (arrows/WASD and the pad), "Mouse X", "Mouse Y", "Mouse ScrollWheel".
  static float GetAxis(const std::string& name);
  static bool GetPadButton(PadButton b);
  static bool GetPadButtonDown(PadButton b);
  static float padLeftTrigger();
  static float padRightTrigger();
  static Vec3 acceleration();
  static InputState& state();
};

}  // namespace engine
