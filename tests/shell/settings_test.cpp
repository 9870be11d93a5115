// The player's settings: the file's round trip, what a damaged file keeps, and each setting
// reaching the part of the engine it drives (keys the car, volumes the mixer, graphics the
// renderer, focus the game's pause), plus the garage's settings screen played by a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/backend/headless/ScriptRunner.h"
#include "engine/core/Application.h"
#include "engine/core/InputMap.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderSystem.h"
#include "game/ScriptHooks.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/Settings.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::Action;
using engine::Key;
using game::PlayerSettings;
using game::Settings;
namespace fs = std::filesystem;

// Gives the file's bytes unchanged, since binary mode translates no line ends; the tests below
// compare whole files with it. A file that can't be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The stream is a temporary, so it is flushed and closed by the end of the statement and the next
// reader finds the full text. It replaces what the file held but makes no folders, so callers
// create the parent folder first.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// GoogleTest builds a new fixture object for each test, so no test inherits another's settings
// path.
class SettingsTest : public testsupport::GameTest {
 protected:
  // Asks for the temporary directory on the first call and reuses it, so every call within a test
  // names the same file. The folders config/drive are not made here: a test that wants a file
  // there before Open has to create them.
  std::string File() {
    if (dir_.empty()) dir_ = testsupport::TempDir();
    return dir_ + "/config/drive/settings.json";
  }
  // Empty until File() is first called.
  std::string dir_;
};

// Writes settings to text, parses that text and expects equal values, no errors and the unknown
// keys handed back apart from the known ones.
TEST(SettingsFile, EverySettingAndUnknownKeysSurviveTheRoundTrip) {
  PlayerSettings s;
  s.graphics = game::GraphicsLevel::Custom;
  s.customGraphics = {0.6f, false, 1.25f, 2};
  s.musicVolume = 0.25f;
  s.soundVolume = 0.5f;
  s.steering = 2;
  s.touchControlsAlways = true;
  s.driving = 3;
  s.pauseOnFocusLoss = false;
  s.keys[size_t(Action::Gas)] = {Key::Q, Key::Up};
  // Key::None covers an action with an empty second slot, which has to come back empty and not be
  // filled in from the defaults.
  s.keys[size_t(Action::Back)] = {Key::Backspace, Key::None};
  // A number and a string in one list show that an unknown key keeps its nested contents and not
  // just its name.
  const engine::Value::Map unknown{{"fromANewerGame", engine::Value(engine::Value::List{1, "two"})}};
  game::SettingsText back = game::ParseSettings(game::WriteSettings(s, unknown));
  // The message is only evaluated when the expectation fails, that is when there is at least one
  // error, so front() never reads an empty vector.
  EXPECT_TRUE(back.errors.empty()) << back.errors.front();
  EXPECT_TRUE(back.values == s);
  EXPECT_EQ(engine::SceneText(engine::Value(back.unknown)), engine::SceneText(engine::Value(unknown)));
  EXPECT_TRUE(game::ParseSettings("{}").values == PlayerSettings{}) << "an empty file is the defaults";
}

// Each case gives a text, the errors it must produce and a check on the values that remain. A
// refused value falls back to its default while its neighbours are still taken.
TEST(SettingsFile, ABadValueIsRefusedAloneAndNamed) {
  struct Case {
    const char* text;
    // The order is the parser's, not the text's: the case with soundVolume before musicVolume
    // expects the musicVolume error first.
    std::vector<const char*> refused;  // a fragment of each error line, in order
    std::function<bool(const PlayerSettings&)> kept;
  };
  const PlayerSettings d;
  // Text that is cut short or isn't an object gives one error and all defaults, so the 0.3 in the
  // first case is dropped too. Otherwise refusal is per value: with musicVolume 2 and soundVolume
  // 0.3, the first stays at 0.8 and the second becomes 0.3. In the last case only "keys" is
  // reported, so "version" must pass without an error.
  const std::vector<Case> cases = {
      {"{\"musicVolume\": 0.3,", {"not a settings file"}, [&](auto& s) { return s == d; }},
      {"[1, 2]", {"expected an object of settings"}, [&](auto& s) { return s == d; }},
      {"{\"musicVolume\": 2, \"soundVolume\": 0.3}", {"musicVolume: expected a number from 0 to 1, got 2; keeping 0.8"},
       [](auto& s) { return s.musicVolume == 0.8f && s.soundVolume == 0.3f; }},
      {"{\"soundVolume\": \"loud\", \"musicVolume\": null}", {"musicVolume", "soundVolume"},
       [&](auto& s) { return s == d; }},
      {"{\"graphics\": \"ultra\", \"driving\": \"drift\"}", {"graphics: expected one of \"low\", \"medium\""},
       [](auto& s) { return s.graphics == game::GraphicsLevel::High && s.driving == 3; }},
      {"{\"steering\": 1, \"touchControls\": \"always\"}", {"steering"},
       [](auto& s) { return s.steering == 0 && s.touchControlsAlways; }},
      {"{\"pauseOnFocusLoss\": \"yes\"}", {"pauseOnFocusLoss: expected true or false"},
       [](auto& s) { return s.pauseOnFocusLoss; }},
      {"{\"customGraphics\": {\"resolutionScale\": 0.1, \"shadows\": false, \"msaaSamples\": 3, \"fog\": 1}}",
       {"customGraphics.resolutionScale", "customGraphics.msaaSamples", "customGraphics.fog"},
       [](auto& s) { return !s.customGraphics.shadows && s.customGraphics.resolutionScale == 1.0f; }},
      {"{\"keys\": {\"gas\": [\"q\"], \"brake\": [\"nokey\"], \"jump\": [\"j\"], \"reset\": [\"r\", \"t\", \"y\"]}}",
       {"keys.brake", "keys.jump: not an action", "keys.reset"},
       [](auto& s) {
         // One key name fills the first slot and clears the second, so "q" gives Q and None with
         // no default left over. Three names for "reset" are too many, and the whole entry is
         // refused instead of keeping the first two.
         return s.keys[size_t(Action::Gas)] == engine::InputMap::Keys{Key::Q, Key::None} &&
                s.keys[size_t(Action::Brake)] == engine::InputMap::DefaultKeys(Action::Brake) &&
                s.keys[size_t(Action::Reset)] == engine::InputMap::DefaultKeys(Action::Reset);
       }},
      {"{\"keys\": 5, \"version\": 1}", {"keys: expected an object"}, [&](auto& s) { return s == d; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    game::SettingsText r = game::ParseSettings(c.text);
    // The counts must match before the loop below indexes both lists by the same i. It also
    // catches an extra error that no fragment names.
    ASSERT_EQ(r.errors.size(), c.refused.size());
    for (size_t i = 0; i < c.refused.size(); ++i) EXPECT_NE(r.errors[i].find(c.refused[i]), std::string::npos) << r.errors[i];
    EXPECT_TRUE(c.kept(r.values));
  }
}

TEST_F(SettingsTest, AMissingFileIsTheDefaultsAndIsWrittenOnlyOnceAChangeIsMade) {
  Settings& s = Settings::Get();
  s.Open(File());
  EXPECT_TRUE(s.values() == PlayerSettings{});
  // Frames are where saving happens, so a few are run to show that opening alone leaves nothing to
  // save.
  RunFrames(3);
  EXPECT_FALSE(fs::exists(File()));
  s.Change([](PlayerSettings& v) { v.musicVolume = 0.4f; });
  RunFrames(1);  // saved at the frame's end
  ASSERT_TRUE(fs::exists(File())) << "the config folder is made below an existing one";
  EXPECT_FLOAT_EQ(game::ParseSettings(ReadAll(File())).values.musicVolume, 0.4f);
  // Walks the whole folder instead of testing one name, so a leftover under any name fails.
  for (const auto& e : fs::directory_iterator(fs::path(File()).parent_path()))
    EXPECT_EQ(e.path().filename(), "settings.json") << "no temporary file is left beside it";
}

TEST_F(SettingsTest, ADamagedFileKeepsItsGoodValuesAndIsLeftAloneUntilTheyChange) {
  fs::create_directories(fs::path(File()).parent_path());
  // One valid volume, one refused volume, a valid level and an unknown key, so each kind can be
  // followed through the load and the later save.
  const std::string damaged = "{\"soundVolume\": 0.3, \"musicVolume\": \"loud\", \"graphics\": \"low\", \"extra\": true}";
  WriteAll(File(), damaged);
  // Taken before Open, so that only the lines logged from here on are counted.
  const uint64_t mark = engine::Log::Written();
  Settings& s = Settings::Get();
  s.Open(File());
  auto lines = engine::Log::CapturedSince(mark);
  ASSERT_EQ(lines.size(), 1u) << "one line per value refused";
  EXPECT_NE(lines[0].text.find("musicVolume"), std::string::npos);
  EXPECT_NE(lines[0].text.find(File()), std::string::npos);
  EXPECT_FLOAT_EQ(s.values().soundVolume, 0.3f);
  EXPECT_EQ(s.values().graphics, game::GraphicsLevel::Low);
  RunFrames(3);
  EXPECT_EQ(ReadAll(File()), damaged) << "nothing is written over it while nothing changed";

  // Changes a setting the damaged file didn't mention. The save then writes the whole set, which
  // is why the refused musicVolume is gone from the new file and it parses without errors.
  s.Change([](PlayerSettings& v) { v.driving = 1; });
  RunFrames(1);
  game::SettingsText saved = game::ParseSettings(ReadAll(File()));
  EXPECT_TRUE(saved.errors.empty());
  EXPECT_FLOAT_EQ(saved.values.soundVolume, 0.3f);
  EXPECT_EQ(saved.values.graphics, game::GraphicsLevel::Low);
  EXPECT_EQ(saved.values.driving, 1);
  EXPECT_TRUE(saved.unknown.count("extra")) << "a key the game does not know stays";
  // Compared byte for byte with the original text, so the copy must be of the file itself and not
  // of the parsed values.
  EXPECT_EQ(ReadAll(File() + ".bad"), damaged) << "the file as it was is kept beside it";
}

// Runs from the settings file through the key map to a moving car, then rebinds a key directly on
// the map.
TEST_F(SettingsTest, RemappedKeysDriveThePlayersCarAndTheOldKeysNoLonger) {
  fs::create_directories(fs::path(File()).parent_path());
  WriteAll(File(), "{\"keys\": {\"gas\": [\"i\"], \"reset\": [\"f5\"]}}");
  Settings::Get().Open(File());
  auto* ground = scene().CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  // The box is 1 high and centred at -0.5, so its top lies at y = 0, and the car built at 0.6
  // drops onto it during the first second.
  ground->AddComponent<engine::BoxCollider>()->size = {2000, 1, 2000};
  platform::CarBuild build;
  build.position = {0, 0.6f, 0};
  build.sound = false;
  auto* car = platform::BuildCar(scene(), build)->GetComponent<platform::VehicleController>();
  car->SetCanControl(true);
  RunSeconds(1);

  backend().HoldKey(Key::W, true);
  RunSeconds(1);
  backend().HoldKey(Key::W, false);
  // The limit is 2 and not zero, in either direction, so slight movement of the standing car
  // doesn't fail the test.
  EXPECT_LT(std::abs(car->speed), 2) << "W no longer is the gas";
  backend().HoldKey(Key::I, true);
  RunSeconds(2);
  backend().HoldKey(Key::I, false);
  EXPECT_GT(car->speed, 10) << "I is";

  // Rebinding from the screen takes the key from the action that had it.
  engine::InputMap& map = engine::InputMap::Get();
  EXPECT_EQ(map.Rebind(Action::Brake, Key::I), Action::Gas);
  EXPECT_EQ(map.keys(Action::Gas)[0], Key::None);
  EXPECT_EQ(map.keys(Action::Brake), (engine::InputMap::Keys{Key::I, Key::S}));
}

TEST_F(SettingsTest, TheVolumesReachTheMixerByGroup) {
  engine::AudioOutput& out = engine::AudioOutput::Get();
  out.OpenDevice(8000, 1);
  auto clip = engine::AudioClip::Tone("Probe", 400, 2.0f, 1.0f);
  auto* music = scene().CreateObject("Music")->AddComponent<engine::AudioSource>();
  // This flag alone sets the two sources apart: both play the same clip, so a difference in peak
  // comes from the group's volume.
  music->music = true;
  auto* sound = scene().CreateObject("Sound")->AddComponent<engine::AudioSource>();
  // Stops one source, plays the other, mixes a single buffer by hand and returns its largest
  // absolute sample. Stopping the source again keeps it out of the next measurement.
  auto peak = [&out](engine::AudioSource* playing, engine::AudioSource* silent) {
    silent->Stop();
    playing->Play();
    std::vector<float> buf(800);
    out.Mix(buf.data(), int(buf.size()));
    float p = 0;
    for (float f : buf) p = std::max(p, std::abs(f));
    playing->Stop();
    return p;
  };
  music->clip = clip;
  sound->clip = clip;
  // The reference for both groups, measured before any change. If it were 0.8, music at 0.5 should
  // peak at 0.4 and sound at 0.25 should peak at 0.2, each within 0.016.
  const float full = peak(sound, music);
  // Silence would make the comparisons below pass as zero against zero, so a real signal is
  // required first.
  ASSERT_GT(full, 0.1f);
  Settings::Get().Change([](PlayerSettings& s) {
    s.musicVolume = 0.5f;
    s.soundVolume = 0.25f;
  });
  EXPECT_NEAR(peak(music, sound), full * 0.5f, full * 0.02f);
  EXPECT_NEAR(peak(sound, music), full * 0.25f, full * 0.02f);
  Settings::Get().Change([](PlayerSettings& s) { s.musicVolume = 0; });
  EXPECT_EQ(peak(music, sound), 0.0f);
  // A change touches only what it changed: the preset the city picked for the run stays.
  platform::VehicleSettings::Get().SetBehaviorType(4);
  // If a change applied every setting again, the stored driving value would overwrite the 4 set
  // just above.
  Settings::Get().Change([](PlayerSettings& s) { s.soundVolume = 1; });
  EXPECT_EQ(platform::VehicleSettings::Get().behaviorType, 4);
  // The audio output is shared by the whole process, so the device opened here is closed for the
  // tests that follow.
  out.CloseDevice();
}

TEST_F(SettingsTest, TheGraphicsLevelReachesTheRendererOfEverySceneLoaded) {
  Settings& s = Settings::Get();
  s.Open("");  // no file: nothing is saved, everything applies
  s.Change([](PlayerSettings& v) { v.graphics = game::GraphicsLevel::Low; });
  const engine::RenderQuality low = PlayerSettings::LevelQuality(game::GraphicsLevel::Low);
  // No frame runs between the change and this check: the current scene's renderer has to be
  // updated by Change itself.
  EXPECT_EQ(engine::RenderSystem::Of(scene()).quality().resolutionScale, low.resolutionScale);
  EXPECT_FALSE(engine::RenderSystem::Of(scene()).quality().shadows);
  // The scene's builder is empty, so the quality found there after the load can't have been set by
  // the scene's own content.
  engine::SceneManager::Register("Next", testsupport::UnusedBuildIndex(), [](engine::Scene&) {});
  engine::SceneManager::LoadScene("Next");
  RunFrames(2);
  ASSERT_EQ(engine::SceneManager::activeName(), "Next");
  // Looked up through the active scene, because the load has replaced the one the test began with.
  const engine::RenderQuality& q = engine::RenderSystem::Of(engine::SceneManager::active()).quality();
  EXPECT_EQ(q.drawDistance, low.drawDistance);
  EXPECT_EQ(q.msaaSamples, 0);
  s.Change([](PlayerSettings& v) {
    v.graphics = game::GraphicsLevel::Custom;
    v.customGraphics.drawDistance = 1.4f;
  });
  EXPECT_EQ(engine::RenderSystem::Of(engine::SceneManager::active()).quality().drawDistance, 1.4f);
  EXPECT_FALSE(s.Save()) << "nowhere to save without a file";
}

TEST_F(SettingsTest, LosingFocusPausesTheGameAndItsSoundUntilFocusReturns) {
  Settings::Get().Open("");
  RunFrames(2);
  // Kept to compare exactly: while paused, the clock may not advance by even one frame.
  const double before = engine::Time::time();
  backend().SetFocus(false);
  RunFrames(30);
  EXPECT_TRUE(engine::Application::isPaused());
  EXPECT_TRUE(engine::AudioOutput::Get().gamePaused());
  EXPECT_EQ(engine::Time::time(), before) << "the game clock stands from the frame the focus went";
  EXPECT_EQ(engine::Time::timeScale(), 1.0f) << "the time scale is the game's own";
  backend().SetFocus(true);
  RunFrames(30);
  EXPECT_FALSE(engine::Application::isPaused());
  EXPECT_FALSE(engine::AudioOutput::Get().gamePaused());
  // Thirty frames at 60 a second are 0.5 s, so a bound of 0.4 leaves a few frames for the pause to
  // lift.
  EXPECT_GT(engine::Time::time(), before + 0.4);

  // The setting off: focus changes nothing. A pause asked for otherwise outlasts a focus gain.
  Settings::Get().Change([](PlayerSettings& s) { s.pauseOnFocusLoss = false; });
  backend().SetFocus(false);
  RunFrames(2);
  EXPECT_FALSE(engine::Application::isPaused());
  // Paused by call while the focus is away, so the focus gain that follows must not be what ends
  // it.
  engine::Application::SetPaused(true);
  backend().SetFocus(true);
  RunFrames(2);
  EXPECT_TRUE(engine::Application::isPaused());
  // The pause belongs to the application and not to this fixture, so it is undone before the test
  // ends.
  engine::Application::SetPaused(false);
}

TEST_F(SettingsTest, TheGarageSettingsScreenChangesAndSavesEverySetting) {
  Settings::Get().Open(File());
  // A known starting name, so that finding Grace later proves the screen changed it.
  game::ProfileStore::WriteText("PlayerName", "Ada");
  // The script runner is given only a raw pointer, so the hooks are declared first and outlive it.
  auto hooks = game::MakeScriptHooks();
  engine::ScriptRunner script(runner(), hooks.get());
  // Rebinding takes two steps: the press makes the screen wait for an action's key, and the next
  // key either becomes the binding, as b does, or gives up, as escape does. The waitingFor field
  // shows which state the screen is in.
  engine::ScriptResult r = script.RunText(R"(
load Garage
wait 0.5
press ShowHideSettings
press "SetGraphics medium"
expect field SettingsScreen SettingsScreen graphics "medium"
press "SetDriving 4"
expect field SettingsScreen SettingsScreen driving "Fun"
press "SetSteeringScheme 1"
press touchControls
call musicVolume Slider SetValue 0.3
press "RebindKey handbrake"
expect field SettingsScreen SettingsScreen waitingFor "handbrake"
expect text hint Press the new key (Escape keeps the old one)
key b
expect field SettingsScreen SettingsScreen waitingFor ""
press "RebindKey camera"
key escape
expect active settingsPanel true
call playerName InputField SetText Grace
call SettingsScreen SettingsScreen SetPlayerName Grace
expect profile PlayerName Grace
expect text playerNameText Grace
focus lost
focus gained
)");
  ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
  // Changes are saved at a frame's end, so one more frame runs before the file is read.
  RunFrames(1);
  game::SettingsText saved = game::ParseSettings(ReadAll(File()));
  EXPECT_EQ(saved.values.graphics, game::GraphicsLevel::Medium);
  EXPECT_EQ(saved.values.driving, 4);
  EXPECT_EQ(saved.values.steering, 1);
  EXPECT_TRUE(saved.values.touchControlsAlways);
  EXPECT_FLOAT_EQ(saved.values.musicVolume, 0.3f);
  // Rebinding replaces the first slot only, so Space remains as the second key.
  EXPECT_EQ(saved.values.keys[size_t(Action::Handbrake)], (engine::InputMap::Keys{Key::B, Key::Space}));
  EXPECT_EQ(saved.values.keys[size_t(Action::Camera)], engine::InputMap::DefaultKeys(Action::Camera))
      << "Escape gave the rebinding up, and did not close the screen";
  // The last two checks read the live vehicle settings, since a correct file alone wouldn't show
  // that the choices took effect.
  EXPECT_EQ(platform::VehicleSettings::Get().behaviorType, 4);
  EXPECT_TRUE(platform::VehicleSettings::Get().touchControlsForced);
}

}  // namespace

namespace {

// The executable: --settings names the file a scripted run starts from and saves to; without
// it a script takes the defaults and leaves the config folder alone.
TEST(SettingsCommandLine, AScriptSavesToTheNamedFileAndOtherwiseNowhere) {
  const std::string dir = testsupport::TempDir();
  const std::string file = dir + "/mine.json";
  WriteAll(file, "{\"soundVolume\": 0.5}");
  WriteAll(dir + "/s.script",
           "wait 1\nload Garage\nwait 0.5\npress ShowHideSettings\npress \"SetGraphics low\"\n"
           "expect field SettingsScreen SettingsScreen graphics \"low\"\n");
  // Runs the built program through the shell with its state and config folders, profile and output
  // all inside the temporary directory, so the user's own files stay out of the run. Each run
  // overwrites out.txt, which serves as the failure message.
  auto run = [&](const std::string& args) {
    const std::string cmd = "XDG_STATE_HOME=" + dir + " XDG_CONFIG_HOME=" + dir + "/config " +
                            std::string(DRIVE_BINARY_DIR) + "/apps/drive --profile " + dir + "/p.db --script " + dir +
                            "/s.script " + args + " > " + dir + "/out.txt 2>&1";
    return std::system(cmd.c_str());
  };
  ASSERT_EQ(run("--settings " + file), 0) << ReadAll(dir + "/out.txt");
  game::SettingsText saved = game::ParseSettings(ReadAll(file));
  EXPECT_EQ(saved.values.graphics, game::GraphicsLevel::Low);
  EXPECT_FLOAT_EQ(saved.values.soundVolume, 0.5f) << "what the file held stays";
  ASSERT_EQ(run(""), 0) << ReadAll(dir + "/out.txt");
  // XDG_CONFIG_HOME pointed at this folder in both runs, so its absence also shows that the run
  // with --settings wrote only to the named file and not here.
  EXPECT_FALSE(fs::exists(dir + "/config")) << "a script without --settings saves nothing";
}

}  // namespace
