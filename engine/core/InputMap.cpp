/*
 * Ties each action to at most two keys and tells whether an action is held or has just been
 * pressed. The name and default tables are indexed by the Action value, so their rows must keep
 * the enum's order. Set and Rebind keep a lone key in the first slot, and Held and Down look the
 * keys up in the current engine's input.
 */
#include "engine/core/InputMap.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Engine.h"

namespace engine {
namespace {
constexpr const char* kNames[kActionCount] = {"gas",       "brake", "steer_left", "steer_right", "handbrake",
                                              "boost",     "reset", "camera",     "back"};
}  // namespace

const char* ActionName(Action a) {
  const int i = static_cast<int>(a);
  return i >= 0 && i < kActionCount ? kNames[i] : "none";
}

Action ActionFromName(std::string_view name) {
  for (int i = 0; i < kActionCount; ++i)
    if (name == kNames[i]) return Action(i);
  return Action::Count;
}

InputMap::Keys InputMap::DefaultKeys(Action a) { return Defaults()[static_cast<size_t>(a)]; }

std::array<InputMap::Keys, kActionCount> InputMap::Defaults() {
  return {{{Key::W, Key::Up},
           {Key::S, Key::Down},
           {Key::A, Key::Left},
           {Key::D, Key::Right},
           {Key::Space, Key::None},
           {Key::LeftShift, Key::None},
           {Key::R, Key::None},
           {Key::C, Key::None},
           {Key::Escape, Key::None}}};
}

InputMap& InputMap::Get() { return Engine::Get().Service<InputMap>(); }

void InputMap::Set(Action a, Keys keys) {
  // Repeats go first, then a leading gap is closed: {None, Up} becomes {Up, None}.
  if (keys[1] == keys[0]) keys[1] = Key::None;
  if (keys[0] == Key::None) std::swap(keys[0], keys[1]);
  keys_[static_cast<size_t>(a)] = keys;
}

// Giving W to Brake with default keys leaves Gas {Up, None} and Brake {W, S}, drops Down and
// returns Gas. If several actions held the key, all lose it and the last one is returned.
Action InputMap::Rebind(Action a, Key k) {
  Action from = Action::Count;
  for (int i = 0; i < kActionCount; ++i) {
    if (Action(i) == a) continue;
    Keys& other = keys_[size_t(i)];
    if (other[0] != k && other[1] != k) continue;
    from = Action(i);
    Set(Action(i), {other[0] == k ? other[1] : other[0], Key::None});
  }
  const Keys& mine = keys(a);
  // Picking the key already in second place swaps the two; picking the first changes nothing.
  Set(a, {k, mine[0] == k ? mine[1] : mine[0]});
  return from;
}

void InputMap::ResetToDefaults() { keys_ = Defaults(); }

bool InputMap::Held(Action a) {
  const InputMap& m = Get();
  if (m.capturing_) return false;
  const Keys& k = m.keys(a);
  return std::any_of(k.begin(), k.end(), [](Key key) { return key != Key::None && Input::GetKey(key); });
}

bool InputMap::Down(Action a) {
  const InputMap& m = Get();
  if (m.capturing_) return false;
  const Keys& k = m.keys(a);
  return std::any_of(k.begin(), k.end(), [](Key key) { return key != Key::None && Input::GetKeyDown(key); });
}

std::string InputMap::Describe(Action a) const {
  std::string out;
  for (Key k : keys(a)) {
    if (k == Key::None) continue;
    std::string n = KeyName(k);
    if (!n.empty()) n[0] = char(std::toupper(static_cast<unsigned char>(n[0])));
    out += (out.empty() ? "" : " / ") + n;
  }
  return out.empty() ? "-" : out;
}

}  // namespace engine
