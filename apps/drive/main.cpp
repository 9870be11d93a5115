// The game executable: a window where a display exists, otherwise the headless runner.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <filesystem>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/ScriptHooks.h"
#include "apps/drive/LogFile.h"
#include "apps/drive/ProfileCommand.h"
#include "apps/drive/Replay.h"
#include "apps/drive/Window.h"
#include "content/EngineDemo.h"
#include "content/PhysicsDemo.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/headless/ScriptRunner.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/RunRandom.h"
#include "engine/core/SceneFlow.h"
#include "engine/core/SceneManager.h"
#include "engine/core/ScriptHooks.h"
#include "engine/core/SqlitePreferences.h"
#include "game/Boot.h"
#include "game/shell/Settings.h"
#include "platform/ads/AdNetwork.h"
#include "platform/online/RoomsClient.h"

namespace {

struct Options {
  bool headless = false;
  std::optional<double> seconds;
  std::optional<long> frames;
  std::string scene;
  std::string profile;
  std::string screenshot;
  std::string script;
  std::string ads;
  std::string record;
  std::string replay;
  std::vector<std::string> profileArgs;
  std::string server;
  std::string name;
  std::string gameVersion;
  std::string settings;
  bool realtime = false;
  bool demo = false;
};

// A run is at most a day, simulated or real: a longer one is a typo, and beyond that the frame
// count of a headless run stops fitting its counters. Checked on the text, before CLI11 converts
// it, by the parser the script steps use, so nan, inf, 0x10, ' 5' and 2.5 frames are refused
// alike rather than passed through.
CLI::Validator SecondsCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (!engine::ParseRunSeconds(text)) return "seconds are a number from 0 to 86400, got '" + text + "'";
        return "";
      },
      "SECONDS");
}

CLI::Validator FramesCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::optional<int64_t> frames = engine::ParseRunFrames(text);
        if (!frames) return "frames are a whole number from 0 to 5184000, got '" + text + "'";
        text = std::to_string(*frames);  // "1e3" is a whole number too; CLI11 reads the digits
        return "";
      },
      "FRAMES");
}

// A profile is a file: SQLite's special names would give a profile that saves nowhere.
CLI::Validator ProfileCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::string why = engine::SpecialProfileName(text);
        return why.empty() ? "" : "not a profile file: " + why;
      },
      "PATH");
}

// An input file (a script, ad settings): a regular file, so a FIFO or a device is refused at
// once rather than waited on or read without end.
CLI::Validator InputFileCheck() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::error_code ec;
        auto st = std::filesystem::status(text, ec);
        if (ec || !std::filesystem::exists(st)) return "no file " + text;
        if (!std::filesystem::is_regular_file(st)) return text + " is not a regular file";
        return "";
      },
      "FILE");
}

// A run that must start from a profile of its own: the one named, if it does not exist yet,
// else a temporary one in `folder`.
bool UseNewProfile(const char* option, std::string& profile, drive::TempFolder& folder) {
  std::error_code ec;
  if (!profile.empty() && std::filesystem::exists(profile, ec)) {
    std::fprintf(stderr, "%s plays on a new profile, and %s exists\n", option, profile.c_str());
    return false;
  }
  if (profile.empty()) profile = folder.Path("profile.db");
  return true;
}

std::string StartScene(const std::string& asked) {
  if (!asked.empty()) return asked;
  std::string entry = engine::SceneManager::NameOf(0);
  return entry.empty() ? "EngineDemo" : entry;
}

int RunHeadless(engine::Engine& e, engine::HeadlessRunner& runner, const Options& o) {
  if (o.realtime || !o.server.empty()) {
    // The network runs on the wall clock, so the simulated one keeps its pace: each frame ends
    // no earlier than its simulated time.
    auto start = std::chrono::steady_clock::now();
    e.OnFrameEnd([&e, start] {
      std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::chrono::duration<double>(e.clock().realTime)));
    });
  }
  if (!o.script.empty()) {
    auto hooks = game::MakeScriptHooks();
    engine::ScriptRunner script(runner, hooks.get());
    // The demo's own stage lines say where it is; a script otherwise shows every step.
    if (!o.demo)
      script.onStep = [](int line, const std::string& text) {
        std::printf("%4d  %s\n", line, text.c_str());
        std::fflush(stdout);
      };
    engine::ScriptResult r = script.RunFile(o.script);
    if (!r.ok) {
      std::fprintf(stderr, "%s:%d: %s\n", o.script.c_str(), r.line, r.message.c_str());
      return 1;
    }
    std::printf(o.demo ? "demo passed\n" : "script %s passed\n", o.script.c_str());
    return 0;
  }
  if (o.frames)
    runner.RunFrames(*o.frames);
  else
    runner.RunSeconds(o.seconds.value_or(10.0));
  std::printf("headless run ended in scene '%s' after %llu frames\n", engine::SceneManager::activeName().c_str(),
              static_cast<unsigned long long>(engine::Time::frameCount()));
  return 0;
}

int RunWindow(engine::Engine& e, drive::Window& window, const Options& o) {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  auto start = last;
  long frames = 0;
  while (!engine::Application::quitRequested()) {
    auto now = clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    // A long stall (a debugger, a dragged window) must not become one huge step.
    e.Frame(std::min(dt, 0.1));
    ++frames;
    if (o.frames && frames >= *o.frames) break;
    if (o.seconds && std::chrono::duration<double>(clock::now() - start).count() >= *o.seconds) break;
  }
  if (!o.screenshot.empty() && !window.Screenshot(o.screenshot)) {
    std::fprintf(stderr, "could not write the screenshot %s\n", o.screenshot.c_str());
    return 1;
  }
  return 0;
}

// An installed game finds its designer data beside its binary (../share/drive/assets); a build
// tree uses the source tree's. DRIVE_ASSETS, when set, wins over both.
void UseInstalledAssets(const char* argv0) {
  if (const char* env = std::getenv("DRIVE_ASSETS"); env && *env) return;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = argv0;
  std::filesystem::path installed = exe.parent_path() / DRIVE_INSTALLED_ASSETS;
  if (std::filesystem::is_directory(installed, ec))
    setenv("DRIVE_ASSETS", std::filesystem::weakly_canonical(installed, ec).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"drive: an open-world car driving game"};
  app.set_version_flag("--version", "drive " DRIVE_VERSION);
  Options o;
  app.add_flag("--headless", o.headless, "Run without a window, on a simulated clock");
  app.add_option("--seconds", o.seconds, "Stop after this many seconds (at most a day)")->check(SecondsCheck());
  app.add_option("--frames", o.frames, "Stop after this many frames (at most a day's worth)")->transform(FramesCheck());
  app.add_option("--scene", o.scene, "Start in this registered scene instead of the entry scene");
  app.add_option("--profile", o.profile, "The player profile file")->check(ProfileCheck());
  app.add_option("--screenshot", o.screenshot, "After the run, write the window's picture to this PNG");
  app.add_option("--script", o.script, "Run a scripted scenario (see docs/scripts.md)")->check(InputFileCheck());
  app.add_option("--record", o.record, "Write the run's inputs and starting state to this file, to --replay it");
  app.add_option("--replay", o.replay, "Play a file written by --record again, on a new profile, to the same end")
      ->check(InputFileCheck());
  app.add_option("--ads", o.ads, "Ad network settings laid over assets/ads/network.json (fill, latency, failures)")
      ->check(InputFileCheck());
  app.add_option("--server", o.server, "The rooms server for online play, HOST:PORT (headless runs then keep the wall clock's pace)");
  app.add_option("--name", o.name, "The player's name in online rooms for this run");
  app.add_option("--game-version", o.gameVersion, "The game version sent to the rooms server instead of the game's own");
  app.add_flag("--realtime", o.realtime, "Headless, run at the wall clock's pace");
  app.add_flag("--demo", o.demo,
               "Headless, a bot plays a whole visit (assets/scripts/demo.script) on a new profile, one line a stage");
  app.add_option("--settings", o.settings,
                 "The settings file (graphics, volumes, steering, keys) instead of $DRIVE_SETTINGS or "
                 "$XDG_CONFIG_HOME/drive/settings.json");
  auto* profileCmd = app.add_subcommand("profile", "Look at or change a profile: dump | get KEY | set KEY KIND VALUE");
  profileCmd->fallthrough();  // --profile may come after the subcommand
  profileCmd->add_option("args", o.profileArgs, "dump, get KEY, or set KEY int|float|text|color VALUE")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }

  UseInstalledAssets(argv[0]);
  if (profileCmd->parsed()) {
    // Reading a profile makes nothing, not even the folder it would live in.
    bool reads = !o.profileArgs.empty() && o.profileArgs[0] != "set";
    const std::string path = o.profile.empty() ? engine::SqlitePreferences::DefaultPath(!reads) : o.profile;
    return RunProfileCommand(o.profileArgs, path, std::cout, std::cerr);
  }
  // Without its designer data the game would start the engine's demo and look fine.
  std::error_code assetsError;
  if (!std::filesystem::is_directory(engine::Resources::AssetDir(), assetsError)) {
    std::fprintf(stderr, "the assets folder %s is missing; set DRIVE_ASSETS to where the game's assets are\n",
                 engine::Resources::AssetDir().c_str());
    return 2;
  }
  if (!o.replay.empty() && (!o.record.empty() || !o.script.empty() || !o.scene.empty() || !o.ads.empty())) {
    std::fprintf(stderr, "--replay plays what the record holds: it takes no --record, --script, --scene or --ads\n");
    return 2;
  }
  std::optional<engine::ReplayRecord> record;
  drive::TempFolder replayFolder;  // a replay's or the demo's new profile, gone after the run
  if (!o.replay.empty()) {
    std::string error;
    record = engine::ReadReplayFile(o.replay, &error);
    if (!record) {
      std::fprintf(stderr, "--replay: %s\n", error.c_str());
      return 2;
    }
    // A replay starts from the recorded profile; it never plays on the player's own.
    if (!UseNewProfile("--replay", o.profile, replayFolder)) return 2;
    if (!record->start.adSettings.empty()) {
      o.ads = replayFolder.Path("ads.json");
      std::ofstream(o.ads, std::ios::binary) << record->start.adSettings;
    }
    o.scene = record->start.scene;
  }

  if (o.demo) {
    if (!o.script.empty() || !o.scene.empty() || !o.record.empty() || !o.replay.empty()) {
      std::fprintf(stderr, "--demo plays its own visit: it takes no --script, --scene, --record or --replay\n");
      return 2;
    }
    // The bot starts as a new player and spends money: never on the player's own profile.
    if (!UseNewProfile("--demo", o.profile, replayFolder)) return 2;
    o.headless = true;
    o.script = engine::Resources::AssetDir() + "/scripts/demo.script";
    // Only the stage lines on the console; the log file keeps every line.
    engine::Log::SetConsole(false);
  }

  const std::string profilePath = o.profile.empty() ? engine::SqlitePreferences::DefaultPath() : o.profile;

  drive::StartLogFile();
  engine::Log::Info("drive " DRIVE_VERSION ", designer data in " + engine::Resources::AssetDir());
  engine::Engine e;
  e.SetPreferences(std::make_unique<engine::SqlitePreferences>(profilePath));
  // The seed is drawn before anything draws from it, so a record holds it.
  e.Service<engine::RunRandom>();
  if (record) engine::Restore(record->start.profile, *e.preferences());
  game::RegisterAll();
  // The player's settings: --settings, else DRIVE_SETTINGS (tests), else the config folder's.
  // Scripts, records and replays play the same on every machine (a record holds raw keys, not
  // the player's key map): without either they take the defaults and save nothing.
  if (o.settings.empty())
    if (const char* env = std::getenv("DRIVE_SETTINGS"); env && *env) o.settings = env;
  const bool reproducible = !o.script.empty() || !o.replay.empty() || !o.record.empty();
  game::Settings::Get().Open(!o.settings.empty() ? o.settings : reproducible ? "" : game::Settings::DefaultPath());
  // A record holds no focus changes: a pause its replay could not see would part the two runs.
  // (Set on the application alone, so a named settings file keeps the player's choice.)
  if (!o.record.empty() || !o.replay.empty()) engine::Application::SetPauseOnFocusLoss(false);
  // The engine's demo scenes belong to the executable, not to the game.
  content::RegisterEngineDemo();
  content::RegisterPhysicsDemo();
  if (!o.ads.empty()) {
    std::string error;
    if (!platform::AdNetwork::Instance().LoadSettingsFile(o.ads, &error)) {
      std::fprintf(stderr, "--ads %s: %s\n", o.ads.c_str(), error.c_str());
      return 2;
    }
  }
  if (!o.server.empty() || !o.name.empty() || !o.gameVersion.empty()) {
    auto& online = e.Service<platform::RoomsClient>().settings;
    std::string error;
    if (!o.server.empty() && !online.SetServer(o.server, &error)) {
      std::fprintf(stderr, "--server: %s\n", error.c_str());
      return 2;
    }
    online.nameOverride = o.name;
    online.gameVersionOverride = o.gameVersion;
  }
  std::string scene = StartScene(o.scene);
  if (!engine::SceneManager::Exists(scene)) {
    std::fprintf(stderr, "no scene named '%s'; registered: ", scene.c_str());
    for (auto& n : engine::SceneManager::Names()) std::fprintf(stderr, "'%s' ", n.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }

  std::unique_ptr<drive::Recorder> recorder;
  if (!o.record.empty()) {
    std::string error;
    recorder = drive::Recorder::Start(e, o.record, scene, o.ads, &error);
    if (!recorder) {
      std::fprintf(stderr, "--record: %s\n", error.c_str());
      return 2;
    }
  }

  std::unique_ptr<drive::Window> window;
  bool wantWindow = !o.headless && o.script.empty();
  if (wantWindow) window = drive::Window::Open(e);
  if (wantWindow && !window) engine::Log::Info("No display: running headless");
  if (!o.screenshot.empty() && !window) {
    std::fprintf(stderr, "--screenshot needs a window, and none could be opened\n");
    return 2;
  }
  if (record) return drive::PlayRecord(e, window.get(), *record, o.screenshot);
  std::unique_ptr<engine::HeadlessRunner> runner;
  if (!window) runner = std::make_unique<engine::HeadlessRunner>(e);
  if (recorder) recorder->Attach(e);
  // Built now, so a start scene that fails to build stops the start like an unknown one.
  if (!e.scenes().Switch(scene)) {
    std::fprintf(stderr, "the scene '%s' could not be built (the error above says why)\n", scene.c_str());
    return 2;
  }
  // The engine saves the profile as it goes, after the scenes' last OnDestroy.
  int code = window ? RunWindow(e, *window, o) : RunHeadless(e, *runner, o);
  if (recorder) recorder->Finish(e);
  return code;
}
