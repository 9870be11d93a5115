/*
 * Turns raw key, mouse, touch and pad reports into per-frame state and answers queries about it.
 * BeginFrame wipes edges and deltas, the setters then record what is reported, and the static
 * queries read the current engine's state. Reports must follow BeginFrame, or it erases their
 * edges before game code sees them. Held flags outlast the frame, and edges come from comparing a
 * report with them, so a repeated "down" raises no second edge.
 */
#include "engine/core/Input.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/core/Engine.h"

namespace engine {
namespace {

const std::map<std::string, Key>& KeyNames() {
  static const std::map<std::string, Key> names = [] {
    std::map<std::string, Key> m;
    // Relies on the enum listing A to Z without a gap: i = 2 pairs "c" with Key::C. The digit and
    // function key loops rely on the same.
    for (int i = 0; i < 26; ++i) m[std::string(1, char('a' + i))] = Key(int(Key::A) + i);
    for (int i = 0; i < 10; ++i) m[std::string(1, char('0' + i))] = Key(int(Key::Num0) + i);
    for (int i = 0; i < 12; ++i) m["f" + std::to_string(i + 1)] = Key(int(Key::F1) + i);
    m["space"] = Key::Space;
    m["return"] = Key::Return;
    m["enter"] = Key::Return;
    m["escape"] = Key::Escape;
    m["backspace"] = Key::Backspace;
    m["tab"] = Key::Tab;
    m["left shift"] = Key::LeftShift;
    m["right shift"] = Key::RightShift;
    m["left ctrl"] = Key::LeftControl;
    m["right ctrl"] = Key::RightControl;
    m["left alt"] = Key::LeftAlt;
    m["right alt"] = Key::RightAlt;
    m["up"] = Key::Up;
    m["down"] = Key::Down;
    m["left"] = Key::Left;
    m["right"] = Key::Right;
    return m;
  }();
  return names;
}

InputState& S() { return Engine::Get().input(); }
int K(Key k) { return static_cast<int>(k); }

}  // namespace

// Case and underscores don't matter: "Left_Shift" is lowered, its underscore becomes a space, and
// it matches "left shift".
Key KeyFromName(const std::string& name) {
  std::string n = name;
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::replace(n.begin(), n.end(), '_', ' ');
  auto it = KeyNames().find(n);
  return it == KeyNames().end() ? Key::None : it->second;
}

std::string KeyName(Key k) {
  // The map is walked in name order, so Return, which has two names, comes back as "enter" and not
  // "return".
  for (auto& [n, key] : KeyNames())
    if (key == k) return n;
  return "none";
}

void InputState::BeginFrame() {
  std::fill(std::begin(keyDown), std::end(keyDown), false);
  std::fill(std::begin(keyUp), std::end(keyUp), false);
  std::fill(std::begin(mouseDown), std::end(mouseDown), false);
  std::fill(std::begin(mouseUp), std::end(mouseUp), false);
  std::fill(std::begin(padDown), std::end(padDown), false);
  mouseDelta = {0, 0};
  scroll = {0, 0};
  anyKeyDown = false;
  // Finished touches stay listed through the frame they ended in, so that readers can see the
  // Ended or Canceled phase, and go here.
  std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : touches) {
    // A finger that sends no report this frame then reads as resting, with no movement.
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
}

void InputState::SetKey(Key k, bool down) {
  // None stands for no key, and Count as an index would lie one past the arrays.
  if (k == Key::None || k == Key::Count) return;
  int i = K(k);
  if (down && !keyHeld[i]) {
    keyDown[i] = true;
    anyKeyDown = true;
  }
  // The down edge is left alone: a tap within one frame ends with held false and both edges set.
  if (!down && keyHeld[i]) keyUp[i] = true;
  keyHeld[i] = down;
}

void InputState::SetMouseButton(int b, bool down) {
  if (b < 0 || b > 2) return;
  if (down && !mouseHeld[b]) {
    mouseDown[b] = true;
    anyKeyDown = true;
  }
  if (!down && mouseHeld[b]) mouseUp[b] = true;
  mouseHeld[b] = down;
}

void InputState::MoveMouse(Vec2 p) {
  // Moves within a frame add up: x going 10, 14, 20 gives a delta of 10.
  mouseDelta += p - mousePosition;
  mousePosition = p;
}

void InputState::SetTouch(int id, TouchPhase phase, Vec2 p) {
  for (auto& t : touches)
    if (t.fingerId == id) {
      t.deltaPosition += p - t.position;
      t.position = p;
      // Within one frame, a touch that began stays "began" until the next frame.
      if (t.phase != TouchPhase::Began || phase == TouchPhase::Ended || phase == TouchPhase::Canceled) t.phase = phase;
      return;
    }
  if (phase == TouchPhase::Began) anyKeyDown = true;
  touchSeen = true;
  // A finger first heard of while moving or resting is entered as Began, so readers still see a
  // start.
  touches.push_back({id, phase == TouchPhase::Moved || phase == TouchPhase::Stationary ? TouchPhase::Began : phase, p, {0, 0}});
}

void InputState::SetPadButton(PadButton b, bool down) {
  int i = static_cast<int>(b);
  if (i < 0 || i >= static_cast<int>(PadButton::Count)) return;
  if (down && !padHeld[i]) {
    padDown[i] = true;
    anyKeyDown = true;
  }
  padHeld[i] = down;
}

bool Input::GetKey(Key k) { return S().keyHeld[K(k)]; }
bool Input::GetPadButton(PadButton b) { return int(b) >= 0 && b < PadButton::Count && S().padHeld[int(b)]; }
bool Input::GetPadButtonDown(PadButton b) { return int(b) >= 0 && b < PadButton::Count && S().padDown[int(b)]; }
float Input::padLeftTrigger() { return S().padLeftTrigger; }
float Input::padRightTrigger() { return S().padRightTrigger; }
Vec3 Input::acceleration() { return S().acceleration; }
bool Input::GetKeyDown(Key k) { return S().keyDown[K(k)]; }
bool Input::GetKeyUp(Key k) { return S().keyUp[K(k)]; }
bool Input::anyKeyDown() { return S().anyKeyDown; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouseHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseUp[b]; }
Vec2 Input::mousePosition() { return S().mousePosition; }
Vec2 Input::mouseDelta() { return S().mouseDelta; }
Vec2 Input::mouseScrollDelta() { return S().scroll; }
int Input::touchCount() { return int(S().touches.size()); }
bool Input::touchSeen() { return S().touchSeen; }
// An index outside the list, negative ones included, throws std::out_of_range.
Touch Input::GetTouch(int i) { return S().touches.at(size_t(i)); }
const std::vector<Touch>& Input::touches() { return S().touches; }
InputState& Input::state() { return S(); }

float Input::GetAxis(const std::string& name) {
  auto& s = S();
  // Opposite keys cancel and the pad adds in: D held with the pad at -0.25 gives 0.75. D and Right
  // together make 2, clamped to 1.
  auto held = [&](Key k) { return s.keyHeld[K(k)] ? 1.0f : 0.0f; };
  if (name == "Horizontal")
    return std::clamp(held(Key::D) + held(Key::Right) - held(Key::A) - held(Key::Left) + s.padHorizontal, -1.0f, 1.0f);
  if (name == "Vertical")
    return std::clamp(held(Key::W) + held(Key::Up) - held(Key::S) - held(Key::Down) + s.padVertical, -1.0f, 1.0f);
  if (name == "Mouse X") return s.mouseDelta.x * 0.1f;
  if (name == "Mouse Y") return s.mouseDelta.y * 0.1f;
  if (name == "Mouse ScrollWheel") return s.scroll.y * 0.1f;
  return 0;
}

}  // namespace engine
