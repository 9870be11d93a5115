#pragma once
// What the ad network puts on screen: a canvas above every other that holds the top banner and
// the full-screen ad (its picture, headline, advertiser, call to action, the rewarded countdown
// and the close button). It belongs to no scene: the network makes it when there is something
// to show and keeps it across scene changes; its full-screen panel takes every click, so the
// game under an ad cannot be played through it.
#include "engine/core/Ref.h"

namespace engine {
class Object;
class Text;
class RawImage;
class Image;
}  // namespace engine

namespace platform {

class AdNetwork;
struct AdCreative;

class AdOverlay {
 public:
  // Brings the overlay in line with the network: called at the end of every frame.
  void Update(AdNetwork& network);
  engine::Object* root() const { return root_.Get(); }

  // Names of the overlay's objects, for scripts and tests.
  static constexpr const char* kRootName = "AdOverlay";
  static constexpr const char* kCloseButtonName = "AdCloseButton";

 private:
  void Build(AdNetwork& network);
  void Fill(const AdCreative& c);

  engine::Ref<engine::Object> root_, fullScreen_, banner_;
  engine::Ref<engine::RawImage> picture_, icon_, adChoices_, bannerIcon_;
  engine::Ref<engine::Text> headline_, advertiser_, body_, callToAction_, countdown_, closeLabel_;
  engine::Ref<engine::Text> bannerHeadline_, bannerAdvertiser_, bannerCallToAction_;
  engine::Ref<engine::Image> callToActionBack_, bannerCallToActionBack_;
  const AdCreative* shownCreative_ = nullptr;
  const AdCreative* bannerCreative_ = nullptr;
};

}  // namespace platform
