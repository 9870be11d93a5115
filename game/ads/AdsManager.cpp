#include "game/ads/AdsManager.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/ads/NativeAdLoading.h"
#include "game/shell/ShellHooks.h"

namespace game {
namespace {

// The single instance belongs to the engine's run, so a new engine starts without one.
struct AdsManagerSlot {
  engine::Ref<AdsManager> instance;
  // Native loads still waiting for their answer, each with its own requester.
  std::vector<std::shared_ptr<platform::AdLoader>> nativeLoads;
};

AdsManagerSlot& Slot() { return engine::Engine::Get().Service<AdsManagerSlot>(); }

std::string Format(std::string text, const std::string& a, const std::string& b = "") {
  if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, a);
  if (auto at = text.find("{1}"); at != std::string::npos) text.replace(at, 3, b);
  return text;
}

}  // namespace

AdsManager* AdsManager::instance() {
  auto* e = engine::Engine::TryGet();
  auto* slot = e ? e->FindService<AdsManagerSlot>() : nullptr;
  return slot ? slot->instance.Get() : nullptr;
}

void AdsManager::Describe(engine::Fields<AdsManager>& f) {
  f.Field("androidAppId", &AdsManager::androidAppId)
      .Field("androidHighEcpmAdId", &AdsManager::androidHighEcpmAdId)
      .Field("androidMediumEcpmAdId", &AdsManager::androidMediumEcpmAdId)
      .Field("androidLowEcpmAdId", &AdsManager::androidLowEcpmAdId)
      .Field("androidInterstitialSpecial", &AdsManager::androidInterstitialSpecial)
      .Field("androidAdUnitIdBanner", &AdsManager::androidAdUnitIdBanner)
      .Field("androidRewardedAdId", &AdsManager::androidRewardedAdId)
      .Field("androidNativeId", &AdsManager::androidNativeId)
      .Field("androidAppOpenId", &AdsManager::androidAppOpenId)
      .Operation("InitAds", &AdsManager::InitAds)
      .Operation("showInterstitial", &AdsManager::showInterstitial)
      .Operation("showSpecialInterstitial", &AdsManager::showSpecialInterstitial)
      .Operation("RequestBannerTop", &AdsManager::RequestBannerTop)
      .Operation("DestroyBannerTop", &AdsManager::DestroyBannerTop)
      .Operation("RequestVideoAd", &AdsManager::RequestVideoAd)
      .Operation("ShowRewardedTestDrive", &AdsManager::ShowRewardedTestDrive);
}

// ---- lifetime ----------------------------------------------------------------------------------

void AdsManager::OnAwake() {
  AdsManagerSlot& slot = Slot();
  if (!slot.instance) {
    slot.instance = this;
    engine::DontDestroyOnLoad(&object());
    InstallHooks();
  } else if (slot.instance.Get() != this) {
    // A copy placed in a later scene: the first one stays.
    engine::Destroy(&object());
  }
}

void AdsManager::OnStart() { Slot().instance = this; }

void AdsManager::OnDestroy() {
  auto* e = engine::Engine::TryGet();
  auto* slot = e ? e->FindService<AdsManagerSlot>() : nullptr;
  if (!slot || slot->instance.Get() != this) return;
  slot->instance.Reset();
  // The shell's calls go back to doing nothing.
  if (auto* hooks = e->FindService<ShellHooks>()) hooks->ads = AdHooks{};
}

void AdsManager::InstallHooks() {
  AdHooks& h = AdHooks::Get();
  h.instanceExists = [] { return instance() != nullptr; };
  h.showInterstitial = [] {
    if (auto* m = instance()) m->showInterstitial();
  };
  h.showSpecialInterstitial = [] {
    if (auto* m = instance()) m->showSpecialInterstitial();
  };
  h.DestroyBannerTop = [] {
    if (auto* m = instance()) m->DestroyBannerTop();
  };
}

// ---- start-up and the interstitial pool --------------------------------------------------------

void AdsManager::InitAds() {
  platform::MobileAds::Initialize([] {});
  // Created, not loaded: the test drive asks for the load.
  rewardedAdTestDriveCar = platform::RewardedAd::Create(androidRewardedAdId);
  // Every call adds one more renewal timer, for as long as the manager lives.
  InvokeRepeating(&AdsManager::RequestInterstitial, 0.5f, 60.0f);
  LoadOpenAd();
}

std::shared_ptr<platform::InterstitialAd> AdsManager::NewInterstitial(const std::string& unitId) {
  auto ad = platform::InterstitialAd::Create(unitId);
  ad->LoadAd(platform::AdRequest{});
  ad->OnAdClosed.Subscribe(*this, [this] { HandleOnAdClosed(); });
  return ad;
}

void AdsManager::RequestInterstitial() {
  // Every slot gets a fresh ad, whatever the old one was doing: none is ever older than 60 s.
  interstitialAd1 = NewInterstitial(androidHighEcpmAdId);
  interstitialAd2 = NewInterstitial(androidMediumEcpmAdId);
  interstitialAd3 = NewInterstitial(androidLowEcpmAdId);
  interstitialAdSpecial = NewInterstitial(androidInterstitialSpecial);
}

void AdsManager::showInterstitial() {
  // The dearest tier first; the special one is never shown here.
  for (auto* slot : {&interstitialAd1, &interstitialAd2, &interstitialAd3}) {
    if (*slot && (*slot)->IsLoaded()) {
      ShowingInterstitial = true;
      (*slot)->Show();
      return;
    }
  }
}

void AdsManager::showSpecialInterstitial() {
  if (interstitialAdSpecial && interstitialAdSpecial->IsLoaded()) {
    ShowingInterstitial = true;
    interstitialAdSpecial->Show();
  }
}

void AdsManager::HandleOnAdClosed() {
  engine::Log::Info("HandleAdClosed event received");
  Invoke(&AdsManager::ResetShowingInterstitial, 0.5f);
}

void AdsManager::ResetShowingInterstitial() {
  engine::Log::Info("Resetting Interstitial");
  ShowingInterstitial = false;
}

// ---- banner ------------------------------------------------------------------------------------

void AdsManager::RequestBannerTop() {
  // A banner still up would stay on screen for good once its handle is replaced.
  if (bannerViewTopLeft) bannerViewTopLeft->Destroy();
  bannerViewTopLeft =
      platform::BannerView::Create(androidAdUnitIdBanner, platform::AdSize::Banner(), platform::AdPosition::Top);
  bannerViewTopLeft->LoadAd(platform::AdRequest{});
  isBannerInView = true;
}

void AdsManager::DestroyBannerTop() {
  isBannerInView = false;
  if (bannerViewTopLeft) bannerViewTopLeft->Destroy();
}

// ---- rewarded ----------------------------------------------------------------------------------

void AdsManager::RequestVideoAd() {
  if (rewardedAdTestDriveCar) rewardedAdTestDriveCar->LoadAd(platform::AdRequest{});
}

void AdsManager::ShowRewardedTestDrive() {
  if (rewardedAdTestDriveCar && rewardedAdTestDriveCar->IsLoaded()) {
    // Stays set after the rewarded ad closes, until an interstitial closes.
    ShowingInterstitial = true;
    rewardedAdTestDriveCar->Show();
  }
}

// ---- native ------------------------------------------------------------------------------------

void AdsManager::RequestNativeAd(std::function<void(std::shared_ptr<platform::NativeAd>)> action) {
  nativeAdLoader = platform::AdLoader::Builder(androidNativeId).ForNativeAd().Build();
  // Each request answers its own requester, even when another request follows before it does.
  auto loader = nativeAdLoader;
  std::weak_ptr<platform::AdLoader> weak = loader;  // the loader holds these handlers
  auto done = [weak] {
    auto& loads = Slot().nativeLoads;
    std::erase_if(loads, [&](auto& l) { return l == weak.lock(); });
  };
  loader->OnNativeAdLoaded.Subscribe(*this, [this, action, done](std::shared_ptr<platform::NativeAd> received) {
    engine::Log::Info("Native ad loaded.");
    nativeAd = received;
    done();
    if (action) action(received);
  });
  loader->OnAdFailedToLoad.Subscribe(*this, [action, done](const platform::AdError& error) {
    engine::Log::Info("Native ad failed to load: " + error.message);
    done();
    if (action) action(nullptr);
  });
  Slot().nativeLoads.push_back(loader);
  loader->LoadAd(platform::AdRequest{});
  nativeAdAction = std::move(action);
}

// ---- app-open ----------------------------------------------------------------------------------

void AdsManager::LoadOpenAd() {
  engine::Ref<AdsManager> self(this);
  platform::AppOpenAd::Load(androidAppOpenId, platform::ScreenOrientation::LandscapeLeft, platform::AdRequest{},
                            [self](std::shared_ptr<platform::AppOpenAd> loaded, const platform::AdError* error) {
                              AdsManager* m = self.Get();
                              if (!m) return;
                              if (error) {
                                // No retry: the next dismissal or failure to present loads again.
                                engine::Log::Info(Format("Failed to load the ad. (reason: {0})", error->message));
                                return;
                              }
                              m->ad = std::move(loaded);
                            });
}

void AdsManager::ShowOpenAdIfAvailable() {
  if (!ad || isShowingAd) return;
  if (handlersOn_ != ad.get()) {
    // Once per ad: a second show of the same ad must not answer its events twice.
    handlersOn_ = ad.get();
    ad->OnAdClosed.Subscribe(*this, [this] {
      engine::Log::Info("Closed app open ad");
      ad = nullptr;
      isShowingAd = false;
      LoadOpenAd();
    });
    ad->OnAdFailedToPresent.Subscribe(*this, [this](const platform::AdError& error) {
      engine::Log::Info(Format("Failed to present the ad (reason: {0})", error.message));
      ad = nullptr;
      LoadOpenAd();
    });
    ad->OnAdPresented.Subscribe(*this, [this] {
      engine::Log::Info("Displayed app open ad");
      isShowingAd = true;
    });
    ad->OnAdImpressionRecorded.Subscribe(*this, [] { engine::Log::Info("Recorded ad impression"); });
    ad->OnAdPaid.Subscribe(*this, [](const platform::AdValue& value) {
      engine::Log::Info(Format("Received paid event. (currency: {0}, value: {1}", value.currencyCode, std::to_string(value.value)));
    });
  }
  if (NativeAdLoading* native = NativeAdLoading::instance())
    if (auto* panel = native->adNativePanel.Get()) panel->SetActive(false);
  engine::Log::Info("Open Ads ShowOpenAdIfAvailable");
  ad->Show();
}

void AdsManager::OnApplicationPause(bool paused) {
  if (paused || ShowingInterstitial || isBannerInView) return;
  engine::Log::Info("showingOpenAd");
  ShowOpenAdIfAvailable();
}

}  // namespace game
