/*
 * Forwards the shell's calls to the hooks held by the running engine's ShellHooks service, testing
 * each one first because calling an empty std::function throws.
 */
#include "game/shell/ShellHooks.h"

#include "engine/core/Engine.h"

namespace game {

AdHooks& AdHooks::Get() { return engine::Engine::Get().Service<ShellHooks>().ads; }
bool AdHooks::InstanceExists() { return Get().instanceExists && Get().instanceExists(); }
void AdHooks::ShowInterstitial() {
  if (Get().showInterstitial) Get().showInterstitial();
}
void AdHooks::RemoveBannerTop() {
  if (Get().DestroyBannerTop) Get().DestroyBannerTop();
}

OnlineHooks& OnlineHooks::Get() { return engine::Engine::Get().Service<ShellHooks>().online; }
void OnlineHooks::DisconnectIfConnected() {
  if (Get().Disconnect) Get().Disconnect();
}

}  // namespace game
