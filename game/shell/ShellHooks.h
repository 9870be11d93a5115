#pragma once
// Calls the shell makes into subsystems that sit above it or arrive later (the ad manager, the
// online rooms client). Each does nothing until its owner installs it, so the shell runs, and
// is tested, on its own. The hooks belong to the current engine: its owner installs them in
// that engine's run, and a new engine starts with none installed.
#include <functional>

namespace game {

struct AdHooks {
  std::function<bool()> instanceExists;    // the ad manager's single instance is alive
  std::function<void()> showInterstitial;  // shows a loaded interstitial, returns at once
  std::function<void()> DestroyBannerTop;

  static AdHooks& Get();  // the current engine's
  static bool InstanceExists();
  static void ShowInterstitial();
  static void RemoveBannerTop();
};

struct OnlineHooks {
  std::function<void()> Disconnect;  // leaves the rooms service

  static OnlineHooks& Get();  // the current engine's
  static void DisconnectIfConnected();
};

// The engine service that holds both.
struct ShellHooks {
  AdHooks ads;
  OnlineHooks online;
};

}  // namespace game
