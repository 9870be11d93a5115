/*
 * Builds the ad overlay out of engine UI objects and keeps it matched to the network's state.
 * Update polls the network for the current full-screen ad and banner, calls Build the first time
 * there is one to show, and then only toggles panels and rewrites widgets. Creative content is
 * copied when the creative changes, while the countdown and close label are rewritten on each call
 * with a full-screen ad up. Control flows back through the close button, which calls the network's
 * Close; the panel disappears at a later Update.
 */
#include "platform/ads/AdOverlay.h"

#include <cmath>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/ads/AdNetwork.h"

namespace platform {
namespace {

using engine::Color;
using engine::Object;
using engine::RectTransform;
using engine::TextAlign;
using engine::Vec2;

// Layout in the canvas's 1920 x 1080 reference units, positions from the parent's centre.
RectTransform* Place(Object* o, Vec2 centre, Vec2 size) {
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchoredPosition = centre;
  rt->sizeDelta = size;
  return rt;
}

// With the anchors on opposite corners, sizeDelta is an offset from the parent's size, so zero
// makes the object fill its parent at any resolution.
void Stretch(Object* o) {
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
}

engine::Text* Label(Object* parent, const char* name, Vec2 centre, Vec2 size, int fontSize, TextAlign align, Color color) {
  Object* o = engine::CreateObject(name, parent);
  Place(o, centre, size);
  auto* t = o->AddComponent<engine::Text>();
  t->fontSize = fontSize;
  t->alignment = align;
  t->color = color;
  // Labels lie on top of panels, the close button among them, so they stay out of click hit
  // testing.
  t->raycastTarget = false;
  return t;
}

engine::Image* Panel(Object* parent, const char* name, Vec2 centre, Vec2 size, Color color, bool takesClicks) {
  Object* o = engine::CreateObject(name, parent);
  Place(o, centre, size);
  auto* i = o->AddComponent<engine::Image>();
  i->color = color;
  i->raycastTarget = takesClicks;
  return i;
}

engine::RawImage* Picture(Object* parent, const char* name, Vec2 centre, Vec2 size) {
  Object* o = engine::CreateObject(name, parent);
  Place(o, centre, size);
  auto* r = o->AddComponent<engine::RawImage>();
  r->raycastTarget = false;
  return r;
}

// The small yellow "Ad" badge every ad carries.
void Badge(Object* parent, Vec2 centre) {
  engine::Image* back = Panel(parent, "AdBadge", centre, {72, 44}, {0.98f, 0.78f, 0.1f, 1}, false);
  Label(&back->object(), "Label", {0, 0}, {72, 44}, 30, TextAlign::MiddleCenter, Color::Black())->text = "Ad";
}

}  // namespace

// Creates the whole tree once, with both panels inactive and without creative content; Update
// fills and activates them. The network must outlive the close button, whose listener holds a
// reference to it.
void AdOverlay::Build(AdNetwork& network) {
  Object* root = engine::CreateObject(kRootName);
  Stretch(root);
  root->AddComponent<engine::Canvas>()->sortingOrder = 32000;  // above every game canvas
  engine::DontDestroyOnLoad(root);
  root_ = root;

  // The top banner: a strip centred at the top edge.
  Object* banner = engine::CreateObject("AdBanner", root);
  auto* brt = banner->AddComponent<RectTransform>();
  // Anchors and pivot share the top centre, so the strip hangs from the screen edge: at the
  // reference width of 1920 it spans 510 to 1410, and it reaches 140 units down.
  brt->anchorMin = brt->anchorMax = {0.5f, 1};
  brt->pivot = {0.5f, 1};
  brt->sizeDelta = {900, 140};
  auto* bannerBack = banner->AddComponent<engine::Image>();
  bannerBack->color = {0.97f, 0.97f, 0.97f, 1};
  banner_ = banner;
  bannerIcon_ = Picture(banner, "AdIcon", {-370, 0}, {110, 110});
  // Centred on -20 and 560 wide, the headline runs from -300 to 260: clear of the icon, which ends
  // at -315, and up to the call to action, which starts at 260.
  bannerHeadline_ = Label(banner, "AdHeadline", {-20, 22}, {560, 56}, 40, TextAlign::MiddleLeft, {0.1f, 0.1f, 0.12f, 1});
  bannerAdvertiser_ = Label(banner, "AdAdvertiser", {-20, -30}, {560, 40}, 28, TextAlign::MiddleLeft, {0.4f, 0.4f, 0.45f, 1});
  bannerCallToActionBack_ = Panel(banner, "AdCallToAction", {345, 0}, {170, 80}, {0.1f, 0.45f, 0.9f, 1}, false);
  bannerCallToAction_ = Label(&bannerCallToActionBack_->object(), "Label", {0, 0}, {170, 80}, 30, TextAlign::MiddleCenter, Color::White());
  Badge(banner, {-412, 46});
  banner->SetActive(false);

  // The full-screen ad: a dark cover that takes every click, the creative on it, the close button.
  Object* full = engine::CreateObject("AdFullScreen", root);
  Stretch(full);
  auto* cover = full->AddComponent<engine::Image>();
  cover->color = {0.04f, 0.05f, 0.07f, 1};
  fullScreen_ = full;
  picture_ = Picture(full, "AdPicture", {0, 130}, {960, 540});
  icon_ = Picture(full, "AdIcon", {-420, -260}, {128, 128});
  adChoices_ = Picture(full, "AdChoices", {930, 510}, {48, 48});
  headline_ = Label(full, "AdHeadline", {80, -235}, {860, 70}, 56, TextAlign::MiddleLeft, Color::White());
  advertiser_ = Label(full, "AdAdvertiser", {80, -300}, {860, 48}, 34, TextAlign::MiddleLeft, {0.7f, 0.72f, 0.78f, 1});
  body_ = Label(full, "AdBody", {0, -360}, {1100, 48}, 32, TextAlign::MiddleCenter, {0.85f, 0.86f, 0.9f, 1});
  callToActionBack_ = Panel(full, "AdCallToAction", {0, -450}, {520, 100}, {0.1f, 0.45f, 0.9f, 1}, false);
  callToAction_ = Label(&callToActionBack_->object(), "Label", {0, 0}, {520, 100}, 48, TextAlign::MiddleCenter, Color::White());
  countdown_ = Label(full, "AdCountdown", {0, 470}, {900, 70}, 44, TextAlign::MiddleCenter, Color::White());
  Badge(full, {-900, 510});

  engine::Image* closeBack = Panel(full, kCloseButtonName, {840, 470}, {180, 96}, {0.2f, 0.22f, 0.26f, 1}, true);
  auto* close = closeBack->object().AddComponent<engine::Button>();
  close->onClick.AddListener([&network] { network.Close(); });
  closeLabel_ = Label(&closeBack->object(), "Label", {0, 0}, {180, 96}, 44, TextAlign::MiddleCenter, Color::White());
  full->SetActive(false);
}

// Overwrites every creative-dependent widget of the full-screen panel, so nothing of the previous
// ad remains. The countdown and close label depend on the kind of ad and are left to Update.
void AdOverlay::Fill(const AdCreative& c) {
  picture_->texture = c.image;
  icon_->texture = c.icon;
  adChoices_->texture = c.adChoices;
  headline_->text = c.headline;
  advertiser_->text = c.advertiser;
  body_->text = c.body;
  callToAction_->text = c.callToAction;
  callToActionBack_->color = c.color;
}

void AdOverlay::Update(AdNetwork& network) {
  const FullScreenAd* ad = network.showing();
  const BannerView* banner = network.visibleBanner();
  if (!root_) {
    if (!ad && !banner) return;  // nothing was ever shown: no overlay in the scene
    Build(network);
    // New widgets are blank, so forgetting the remembered creatives forces both to be filled
    // below.
    shownCreative_ = bannerCreative_ = nullptr;
  }

  banner_->SetActive(banner != nullptr);
  // Creatives are compared by address, not content. A hidden banner keeps its widgets' content, so
  // bannerCreative_ may stay set while no banner is visible.
  if (banner && banner->creative() && banner->creative() != bannerCreative_) {
    const AdCreative& c = *banner->creative();
    bannerCreative_ = &c;
    bannerIcon_->texture = c.icon;
    bannerHeadline_->text = c.headline;
    bannerAdvertiser_->text = c.advertiser;
    bannerCallToAction_->text = c.callToAction;
    bannerCallToActionBack_->color = c.color;
  }

  fullScreen_->SetActive(ad != nullptr);
  if (!ad) {
    // Makes the next show fill the panel again, even with the same creative.
    shownCreative_ = nullptr;
    return;
  }
  if (ad->creative() && ad->creative() != shownCreative_) {
    shownCreative_ = ad->creative();
    Fill(*shownCreative_);
  }
  switch (ad->state().kind) {
    case AdKind::Rewarded: {
      double left = network.rewardRemaining();
      // Rounding up keeps "0 s" from appearing while time remains: 4.2 seconds left reads 5, 0.3
      // reads 1, and exactly 0 switches to "Reward earned".
      countdown_->text = left > 0 ? "Reward in " + std::to_string(int(std::ceil(left))) + " s" : "Reward earned";
      // Closing before the countdown ends forfeits the reward, hence the different label.
      closeLabel_->text = left > 0 ? "Skip" : "Close";
      break;
    }
    case AdKind::AppOpen:
      countdown_->text = "Welcome back";
      closeLabel_->text = "Continue";
      break;
    default:
      // The labels are shared by all kinds, so the countdown must be cleared or an earlier ad's
      // text would stay.
      countdown_->text = "";
      closeLabel_->text = "X";
  }
}

}  // namespace platform
