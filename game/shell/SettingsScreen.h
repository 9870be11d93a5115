#pragma once
// The settings screen: its buttons, sliders, toggles and name field change the run's Settings
// (game/shell/Settings.h), which apply and save them; the screen shows what is chosen. Buttons
// are named after the operation they call with its argument ("SetGraphics low", "SetDriving 3",
// "RebindKey gas"), so a script presses them by name. A key button waits for the next key
// pressed and binds it (Escape gives up); its child "Keys" shows the action's keys.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace game {

class SettingsScreen : public engine::Component {
 public:
  engine::Ref<engine::Slider> musicVolume, soundVolume;
  engine::Ref<engine::Toggle> touchControls, pauseOnFocusLoss;
  engine::Ref<engine::InputField> playerName;
  engine::Ref<engine::Text> nameLabel;     // another label showing the name (the garage's badge)
  engine::Ref<engine::Text> hint;          // what the screen waits for
  engine::Ref<engine::Object> restartNote;  // shown while anti-aliasing differs from the window's

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

  void SetGraphics(std::string level);  // low, medium, high, custom
  void SetMusicVolume(float v);
  void SetSoundVolume(float v);
  void SetDriving(int preset);          // 0 simulator .. 5 custom
  void SetTouchControls(bool always);
  void SetPauseOnFocusLoss(bool on);
  void SetPlayerName(std::string name);  // the profile's "PlayerName"
  void RebindKey(std::string action);    // gas, brake, steer_left, ... ; waits for a key
  void ResetKeys();
  // Shows the settings as they stand.
  void Refresh();

  std::string waitingFor() const { return waiting_; }
  std::string graphics() const;
  std::string driving() const;

  static void Describe(engine::Fields<SettingsScreen>& f);

 private:
  void Mark(const std::string& prefix, const std::string& chosen, int count, const char* const* args);
  std::string waiting_;
  int startMsaa_ = -1;  // the anti-aliasing the window was opened with
};

}  // namespace game
