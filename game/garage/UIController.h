#pragma once
// The garage screen: the three customisation panels with their tab highlights, the car arrows,
// the canvases, the dialogs (daily bonus, settings, exit, not enough money, terms and name), the
// player name, the music volume, links, achievements and quitting. SteeringSelection marks the
// active on-screen steering scheme in the settings.
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "platform/vehicle/MobileControls.h"

namespace game {

class GarageController;

class UIController : public engine::Component {
 public:
  static constexpr float kMusicVolume = 0.35f;

  engine::Ref<engine::Object> m_ExitNotification;
  engine::Ref<engine::Object> m_Rims, m_Engine, m_Color;
  engine::Ref<engine::Object> m_RimsH, m_EngineH, m_ColorH;
  std::vector<engine::Ref<engine::Object>> canvas;
  engine::Ref<GarageController> garageController;
  engine::Ref<engine::Object> dailyBonus;
  engine::Ref<engine::Object> noMoney;
  engine::Ref<engine::Object> termAndGdprModal;
  engine::Ref<engine::Object> theMoneyHolder, moneyButton;
  engine::Ref<engine::Object> settingsPanel;
  engine::Ref<engine::InputField> nameInput;
  engine::Ref<engine::Text> playerNameText;
  engine::Ref<engine::Object> left_arrow, right_arrow;
  engine::Ref<engine::AudioSource> audioSource;
  bool move_camera_to_wheel = false;
  // What the screen says beyond the dialogs' fixed texts: the money a refused purchase lacks,
  // the name field's limit, and that achievements need a signed-in account.
  engine::Ref<engine::Text> noMoneyText;
  engine::Ref<engine::Text> nameHint;
  engine::Ref<engine::Object> servicesNotice;

  static constexpr const char* kNameHint = "Tap the field to type";

  void OnStart() override;
  // Escape, the phone's back button: closes what is open on top, else steps back a screen.
  void OnFrame() override;
  void Back();

  void ShowExitNotification();
  void HidePanels();
  void ShowRims();
  void ShowEngine();
  void ShowPaint();
  void CarArrows(bool state);
  void ShowCanvas(int canvas_id);
  void ShowLeaderboards(std::string leaderboardID) { (void)leaderboardID; }
  void ToggleMusic(bool musicToggle);
  void ShowDaily();
  void ShowNoMoney();
  // The wallet's refusal: the notice says how much is missing before it toggles.
  void ShowNoMoneyFor(int64_t missing);
  void ShowTos();
  void ShowHideSettings();
  void ToggleAdsChanged(bool change) { (void)change; }
  void ExitGame();
  void OpenUrl(std::string url);
  void AgreeTos();
  void OpenAchievements();

  static void Describe(engine::Fields<UIController>& f);

 private:
  // Opens or closes panel p with its highlight; true when it is open afterwards.
  bool TogglePanel(const engine::Ref<engine::Object>& p, const engine::Ref<engine::Object>& highlight,
                   void (UIController::*beforeArrows)(bool opening));
  void StopOrbitWhilePainting(bool opening);
  void NameChanged(const std::string& name);
  int nameListener_ = 0;
};

// The scheme is the vehicle package's own setting (platform::VehicleSettings controllerType),
// the one the on-screen controls of every car read.
class SteeringSelection : public engine::Component {
 public:
  engine::Ref<engine::Object> a, b, c;       // marks of the buttons, tilt and steering-wheel schemes
  engine::Ref<platform::MobileControls> mb;  // the on-screen controls, where the scene has them

  void OnStart() override;
  void ChangeSteering();
  void HighlightSelectedSteer();
  // The scheme buttons switch the scheme through this before ChangeSteering; values outside
  // 0..2 are refused with an error line and change nothing.
  void SetSteeringScheme(int scheme);

  static void Describe(engine::Fields<SteeringSelection>& f);
};

}  // namespace game
