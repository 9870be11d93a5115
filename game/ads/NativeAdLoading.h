#pragma once
// A native ad laid out by the game on a panel of its scene (icon, ad-choices logo, headline,
// advertiser, call to action). On a loading screen it also asks the loading-screen service to
// activate the loaded scene 3 s after the ad came (0.1 s after no ad came): that lets a load
// that waits for activation in, and changes nothing for one that does not wait (the game's
// loads never wait, so the ad never holds the player up). Outside a loading screen it only
// shows the ad.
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
};

}  // namespace game
