#pragma once
// The player's keys: which keyboard keys ask for each driving and menu action. Game code asks
// for actions (InputMap::Held(Action::Gas)), never for fixed keys, so the settings can move them.
// An engine service: a new engine starts from the default keys.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/Input.h"

namespace engine {

enum class Action { Gas, Brake, SteerLeft, SteerRight, Handbrake, Boost, Reset, Camera, Back, Count };
inline constexpr int kActionCount = static_cast<int>(Action::Count);

// "gas", "brake", "steer_left", "steer_right", "handbrake", "boost", "reset", "camera", "back".
const char* ActionName(Action a);
Action ActionFromName(std::string_view name);  // Count when unknown

class InputMap {
 public:
  static constexpr int kKeysPerAction = 2;
  using Keys = std::array<Key, kKeysPerAction>;  // Key::None where a slot is empty

  static Keys DefaultKeys(Action a);
  static InputMap& Get();  // the current engine's

  const Keys& keys(Action a) const { return keys_[static_cast<size_t>(a)]; }
  // Sets an action's keys as they stand (the settings file); a key given twice in one action
  // keeps its first slot.
  void Set(Action a, Keys keys);
  // The player picked `k` for `a`: it becomes the action's first key, the old first key its
  // second, and `k` leaves every other action (the action it left, or Count).
  Action Rebind(Action a, Key k);
  void ResetToDefaults();
  bool operator==(const InputMap& o) const { return keys_ == o.keys_; }

  // While the settings wait for a key to bind, no action reads as pressed, so the key that is
  // being bound (Escape included) drives nothing.
  void SetCapturing(bool on) { capturing_ = on; }
  bool capturing() const { return capturing_; }

  // The current engine's input state through the current map.
  static bool Held(Action a);
  static bool Down(Action a);
  // "W / Up", "Space", "-" for none.
  std::string Describe(Action a) const;

 private:
  std::array<Keys, kActionCount> keys_ = Defaults();
  static std::array<Keys, kActionCount> Defaults();
  bool capturing_ = false;
};

}  // namespace engine
