#pragma once
// A native ad laid out by the game on a panel of its scene (icon, ad-choices logo, headline,
// advertiser, call to action). On a loading screen it also holds the loaded scene until the ad
// has been on screen 3 s (0.1 s when no ad came), then asks the loading-screen service to let
// it in; outside a loading screen it only shows the ad.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Sequence.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "platform/ads/MobileAds.h"

namespace game {

class NativeAdLoading : public engine::Component {
 public:
  // The latest NativeAdLoading to wake, while it lives (the ad manager hides its panel before an
  // app-open ad).
  static NativeAdLoading* instance();

  bool isLoadingScreen = false;
  engine::Ref<engine::Object> adNativePanel;  // hidden until an ad is filled in
  engine::Ref<engine::RawImage> adIcon;
  engine::Ref<engine::RawImage> adChoices;
  engine::Ref<engine::Text> adHeadline;
  engine::Ref<engine::Text> adCallToAction;
  engine::Ref<engine::Text> adAdvertiser;
  // A loading screen lets its scene in after this many seconds without an answer from the ad
  // network, so the game never waits on an ad that does not come.
  float maxWaitSeconds = 6;

  std::shared_ptr<platform::NativeAd> nativeAd;
  bool nativeAdLoaded = false;  // an answer arrived and is not shown yet

  void CheckForAdsToInitNative();
  engine::Sequence FakeLoading();

  void OnAwake() override;
  void OnStart() override;
  void OnFrame() override;

  static void Describe(engine::Fields<NativeAdLoading>& f);

 private:
  void Request();
  void OnAnswer(std::shared_ptr<platform::NativeAd> received);
  engine::Sequence GiveUpWaiting();
  bool answered_ = false;
};

}  // namespace game
