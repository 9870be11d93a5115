/*
 * Carries each choice into Settings through Change and reads the values back in Refresh, the one
 * place that redraws the controls. The player's name takes another route, straight to
 * ProfileStore. Rebinding spans frames: RebindKey stores the action in waiting_ and turns input
 * capture on, OnFrame picks up the key, and OnDisable ends a wait that is still open. Capture and
 * waiting_ have to change together, or input would stay captured with nothing left to end it.
 */
#include "game/shell/SettingsScreen.h"

#include "engine/core/InputMap.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/Settings.h"
#include "platform/vehicle/VehicleSettings.h"

namespace game {

namespace {
engine::Object* Below(const engine::Object& root, const std::string& name) {
  for (engine::Object* o : root.Descendants())
    if (o->name() == name) return o;
  return nullptr;
}
const engine::Color kChosen = engine::Color(0.184f, 0.706f, 0.341f, 1);  // the garage's green
const engine::Color kOther = engine::Color(0.227f, 0.255f, 0.314f, 1);
// Indexed by GraphicsLevel: SetGraphics casts the position to the enum, so the order has to follow
// it. The same words end the button names and are compared with GraphicsLevelName in Mark.
constexpr const char* kLevels[kGraphicsLevelCount] = {"low", "medium", "high", "custom"};
constexpr const char* kPresets[6] = {"0", "1", "2", "3", "4", "5"};
}  // namespace

void SettingsScreen::Describe(engine::Fields<SettingsScreen>& f) {
  using S = SettingsScreen;
  f.Field("musicVolume", &S::musicVolume)
      .Field("soundVolume", &S::soundVolume)
      .Field("touchControls", &S::touchControls)
      .Field("pauseOnFocusLoss", &S::pauseOnFocusLoss)
      .Field("playerName", &S::playerName)
      .Field("nameLabel", &S::nameLabel)
      .Field("hint", &S::hint)
      .Field("restartNote", &S::restartNote)
      .ReadOnly("waitingFor", &S::waitingFor)
      .ReadOnly("graphics", &S::graphics)
      .ReadOnly("driving", &S::driving);
  f.Operation("SetGraphics", &S::SetGraphics)
      .Operation("SetMusicVolume", &S::SetMusicVolume)
      .Operation("SetSoundVolume", &S::SetSoundVolume)
      .Operation("SetDriving", &S::SetDriving)
      .Operation("SetTouchControls", &S::SetTouchControls)
      .Operation("SetPauseOnFocusLoss", &S::SetPauseOnFocusLoss)
      .Operation("SetPlayerName", &S::SetPlayerName)
      .Operation("RebindKey", &S::RebindKey)
      .Operation("ResetKeys", &S::ResetKeys)
      .Operation("Refresh", &S::Refresh);
}

void SettingsScreen::OnEnable() {
  // Taken on the first enable only, while the field is still -1; reopening the screen must not
  // move the baseline, or a pending restart note would vanish.
  if (startMsaa_ < 0) startMsaa_ = Settings::Get().values().quality().msaaSamples;
  Refresh();
}

void SettingsScreen::OnDisable() {
  if (waiting_.empty()) return;
  waiting_.clear();
  engine::InputMap::Get().SetCapturing(false);
}

std::string SettingsScreen::graphics() const { return GraphicsLevelName(Settings::Get().values().graphics); }
std::string SettingsScreen::driving() const {
  return platform::VehicleSettings::Behavior(Settings::Get().values().driving).name;
}

void SettingsScreen::SetGraphics(std::string level) {
  for (int i = 0; i < kGraphicsLevelCount; ++i)
    if (level == kLevels[i]) {
      Settings::Get().Change([i](PlayerSettings& s) { s.graphics = GraphicsLevel(i); });
      return Refresh();
    }
  engine::Log::Error("SetGraphics: no graphics level '" + level + "' (low, medium, high, custom)");
}

void SettingsScreen::SetMusicVolume(float v) {
  // Out-of-range input is pulled to the nearer end, so 1.3 is stored as 1 and -0.2 as 0.
  Settings::Get().Change([v](PlayerSettings& s) { s.musicVolume = std::clamp(v, 0.0f, 1.0f); });
}
void SettingsScreen::SetSoundVolume(float v) {
  Settings::Get().Change([v](PlayerSettings& s) { s.soundVolume = std::clamp(v, 0.0f, 1.0f); });
}

void SettingsScreen::SetDriving(int preset) {
  if (preset < 0 || preset >= platform::VehicleSettings::kBehaviorCount) {
    engine::Log::Error("SetDriving: no driving preset " + std::to_string(preset) + " (0 to 5)");
    return;
  }
  Settings::Get().Change([preset](PlayerSettings& s) { s.driving = preset; });
  Refresh();
}

void SettingsScreen::SetTouchControls(bool always) {
  Settings::Get().Change([always](PlayerSettings& s) { s.touchControlsAlways = always; });
}
void SettingsScreen::SetPauseOnFocusLoss(bool on) {
  Settings::Get().Change([on](PlayerSettings& s) { s.pauseOnFocusLoss = on; });
}

void SettingsScreen::SetPlayerName(std::string name) {
  // The field may be cleared by accident: an empty name keeps the one there was.
  if (name.empty()) return Refresh();
  ProfileStore::WriteText(keys::kPlayerName, name);
  Refresh();
}

void SettingsScreen::RebindKey(std::string action) {
  if (engine::ActionFromName(action) == engine::Action::Count) {
    engine::Log::Error("RebindKey: no action '" + action + "'");
    return;
  }
  waiting_ = action;
  engine::InputMap::Get().SetCapturing(true);
  Refresh();
}

void SettingsScreen::ResetKeys() {
  Settings::Get().Change([](PlayerSettings& s) { s.keys = PlayerSettings::DefaultKeys(); });
  Refresh();
}

void SettingsScreen::OnFrame() {
  if (waiting_.empty()) return;
  engine::Key pressed = engine::Key::None;
  // Starts past None and stops at the first hit, so of two keys pressed in the same frame the one
  // with the lower number wins.
  for (int k = int(engine::Key::None) + 1; k < int(engine::Key::Count) && pressed == engine::Key::None; ++k)
    if (engine::Input::GetKeyDown(engine::Key(k))) pressed = engine::Key(k);
  if (pressed == engine::Key::None) return;
  // The action is looked up before waiting_ is cleared, as its name is kept only there. Capture
  // ends whether the key is then bound or refused.
  const engine::Action action = engine::ActionFromName(waiting_);
  waiting_.clear();
  engine::InputMap::Get().SetCapturing(false);
  // Escape gives up, unless it is the key being chosen for going back.
  if (pressed != engine::Key::Escape || action == engine::Action::Back) {
    // Rebind works on a copy of the map, and the result reaches the settings through Change. The
    // keys of every action are copied, so whatever Rebind alters beyond this one is stored too.
    engine::InputMap map = engine::InputMap::Get();
    map.Rebind(action, pressed);
    Settings::Get().Change([&map](PlayerSettings& s) {
      for (int a = 0; a < engine::kActionCount; ++a) s.keys[size_t(a)] = map.keys(engine::Action(a));
    });
  }
  Refresh();
}

void SettingsScreen::Mark(const std::string& prefix, const std::string& chosen, int count, const char* const* args) {
  // For prefix "SetDriving" and chosen "3", the button "SetDriving 3" takes kChosen and the others
  // kOther; a button that is missing or has no Image is skipped.
  for (int i = 0; i < count; ++i)
    if (engine::Object* b = Below(object(), prefix + " " + args[i]))
      if (auto* img = b->GetComponent<engine::Image>()) img->color = chosen == args[i] ? kChosen : kOther;
}

void SettingsScreen::Refresh() {
  const PlayerSettings& s = Settings::Get().values();
  // The WithoutNotify setters keep a refresh from coming back as a change: a notifying one would
  // report the shown value as the player's new choice.
  if (auto* m = musicVolume.Get()) m->SetValueWithoutNotify(s.musicVolume);
  if (auto* m = soundVolume.Get()) m->SetValueWithoutNotify(s.soundVolume);
  if (auto* t = touchControls.Get()) t->SetIsOnWithoutNotify(s.touchControlsAlways);
  if (auto* t = pauseOnFocusLoss.Get()) t->SetIsOnWithoutNotify(s.pauseOnFocusLoss);
  const std::string name = ProfileStore::ReadText(keys::kPlayerName);
  // A focused field is left alone so that a refresh does not overwrite a name being typed. The
  // label keeps its former text while no name is stored.
  if (auto* f = playerName.Get(); f && !f->isFocused()) f->SetTextWithoutNotify(name);
  if (auto* l = nameLabel.Get(); l && !name.empty()) l->text = name;
  Mark("SetGraphics", GraphicsLevelName(s.graphics), kGraphicsLevelCount, kLevels);
  Mark("SetDriving", std::to_string(s.driving), 6, kPresets);
  const engine::InputMap& map = engine::InputMap::Get();
  for (int a = 0; a < engine::kActionCount; ++a) {
    const std::string name = engine::ActionName(engine::Action(a));
    engine::Object* button = Below(object(), "RebindKey " + name);
    engine::Object* keys = button ? button->FindChild("Keys") : nullptr;
    if (auto* t = keys ? keys->GetComponent<engine::Text>() : nullptr)
      t->text = waiting_ == name ? "press a key" : map.Describe(engine::Action(a));
  }
  if (auto* h = hint.Get())
    h->text = waiting_.empty() ? "" : "Press the new key (Escape keeps the old one)";
  // Before the first enable startMsaa_ is -1 and the note stays hidden. With a baseline of 4
  // samples, a level with 2 shows it and going back to 4 hides it.
  if (auto* note = restartNote.Get()) note->SetActive(startMsaa_ >= 0 && s.quality().msaaSamples != startMsaa_);
}

}  // namespace game
