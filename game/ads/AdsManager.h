#pragma once
// The one component that talks to the ad network: a single instance for the whole run that
// survives every scene change. Once InitAds has run it keeps a pool of interstitials (three
// price tiers and a special one) renewed every 60 s, the rewarded ad of the test drive and an
// app-open ad for the return from the background; on request it shows an interstitial, shows or
// removes the top banner and loads native ads for the loading screens.
//
// Other components reach it through AdsManager::instance() (the current engine's, null while
// there is none); the shell reaches it through its AdHooks, which the instance installs.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "platform/ads/MobileAds.h"

namespace game {

class AdsManager : public engine::Component {
 public:
  // The single instance, or null.
  static AdsManager* instance();

  // The pool: high, medium and low price tier, and the special one shown only on request.
  std::shared_ptr<platform::InterstitialAd> interstitialAd1, interstitialAd2, interstitialAd3, interstitialAdSpecial;
  std::shared_ptr<platform::AdLoader> nativeAdLoader;
  std::shared_ptr<platform::NativeAd> nativeAd;  // the last native ad received
  std::shared_ptr<platform::RewardedAd> rewardedAdTestDriveCar;
  std::shared_ptr<platform::AppOpenAd> ad;  // the loaded app-open ad; null while none is ready

  // Designer data: the ad network account's identifiers.
  std::string androidAppId;  // not read by the code
  std::string androidHighEcpmAdId, androidMediumEcpmAdId, androidLowEcpmAdId;
  std::string androidInterstitialSpecial;
  std::string androidAdUnitIdBanner;
  std::string androidRewardedAdId;
  std::string androidNativeId;
  std::string androidAppOpenId;

  bool isBannerInView = false;
  std::shared_ptr<platform::BannerView> bannerViewTopLeft;
  std::function<void(std::shared_ptr<platform::NativeAd>)> nativeAdAction;
  bool isShowingAd = false;          // the app-open ad is on screen
  bool ShowingInterstitial = false;  // from a show until 0.5 s after an interstitial closed

  void InitAds();
  void showInterstitial();
  void showSpecialInterstitial();
  void RequestBannerTop();
  void DestroyBannerTop();
  void RequestVideoAd();
  void ShowRewardedTestDrive();
  // action runs once: with the native ad, or with null when the load failed.
  void RequestNativeAd(std::function<void(std::shared_ptr<platform::NativeAd>)> action);
  void LoadOpenAd();
  void ShowOpenAdIfAvailable();
  bool IsAdAvailable() const { return ad != nullptr; }
  void RequestInterstitial();
  void ResetShowingInterstitial();
  void HandleOnAdClosed();

  void OnAwake() override;
  void OnStart() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  static void Describe(engine::Fields<AdsManager>& f);

 private:
  std::shared_ptr<platform::InterstitialAd> NewInterstitial(const std::string& unitId);
  void InstallHooks();
  const platform::AppOpenAd* handlersOn_ = nullptr;  // the app-open ad our handlers listen to
};

}  // namespace game
