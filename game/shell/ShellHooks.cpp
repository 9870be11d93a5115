#include "game/shell/ShellHooks.h"

AdHooks& AdHooks::Get() {
  static AdHooks hooks;
  return hooks;
}
bool AdHooks::InstanceExists() { return Get().instanceExists && Get().instanceExists(); }
void AdHooks::ShowInterstitial() {
  if (Get().showInterstitial) Get().showInterstitial();
}
void AdHooks::RemoveBannerTop() {
  if (Get().DestroyBannerTop) Get().DestroyBannerTop();
}

OnlineHooks& OnlineHooks::Get() {
  static OnlineHooks hooks;
  return hooks;
}
void OnlineHooks::DisconnectIfConnected() {
  if (Get().Disconnect) Get().Disconnect();
}
