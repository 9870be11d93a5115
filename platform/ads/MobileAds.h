#pragma once
// The ad network SDK, as the game sees it: initialisation; interstitial, rewarded, banner,
// native and app-open ads with create, load, is-loaded, show, destroy and their events; paid
// events with a currency code and a 64-bit value.
//
// Behind it is our own network (platform/ads/AdNetwork.h) that serves ads from a local
// inventory with a fill rate, a latency and injected failures per kind of ad. Every event and
// callback arrives on the main thread at the end of a frame, never inside the call that caused
// it. Ad objects are shared handles: dropping one abandons its pending load, but an ad on screen
// is kept by the network until it is closed, so its closed event always comes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Object;
class Texture;
}  // namespace engine

namespace platform {

enum class AdKind { Interstitial = 0, Rewarded, Banner, Native, AppOpen };
inline constexpr int kAdKindCount = 5;
// "interstitial", "rewarded", "banner", "native", "appopen".
const char* AdKindName(AdKind kind);
std::optional<AdKind> AdKindFromName(const std::string& name);

// A new, empty ad request: no keywords, no targeting.
struct AdRequest {};

struct AdError {
  int code = 0;
  std::string message;
};

// A paid event: what an impression earned, in micros of the currency.
struct AdValue {
  std::string currencyCode;
  int64_t value = 0;
};

struct Reward {
  std::string type;
  double amount = 0;
};

enum class ScreenOrientation { LandscapeLeft, LandscapeRight, Portrait };
enum class AdPosition { Top, Bottom };
struct AdSize {
  int width = 320, height = 50;  // density-independent pixels
  static AdSize Banner() { return {320, 50}; }
};

// One creative of the network's inventory: the parts a native ad is made of, also used to dress
// the full-screen ads and banners.
struct AdCreative {
  std::string headline;
  std::string advertiser;
  std::string callToAction;
  std::string body;
  engine::Color color;  // the brand colour the pictures are drawn in
  std::shared_ptr<engine::Texture> icon;
  std::shared_ptr<engine::Texture> adChoices;
  std::shared_ptr<engine::Texture> image;
};

class MobileAds {
 public:
  // Starts the SDK; onComplete runs once it is ready. Loads asked for before that wait for it.
  static void Initialize(std::function<void()> onComplete);
};

class AdNetwork;

namespace detail {
// Where an ad object stands; kept by the network.
struct AdState {
  enum class Phase { Idle, Loading, Loaded, Failed, Showing, Shown, Destroyed };
  AdKind kind = AdKind::Interstitial;
  std::string adUnitId;
  Phase phase = Phase::Idle;
  uint64_t generation = 0;  // of the latest load: an older answer is dropped
  std::shared_ptr<const AdCreative> creative;
};
}  // namespace detail

// What interstitial, rewarded and app-open ads share: a full-screen ad shown once.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  virtual ~FullScreenAd() = default;
  FullScreenAd(const FullScreenAd&) = delete;
  const std::string& adUnitId() const;
  bool IsLoaded() const;
  // Puts the loaded ad on screen. Not loaded, or another ad on screen: OnAdFailedToPresent.
  void Show();
  // Forgets the ad: a pending load never answers; an ad on screen is taken off without events.
  void Destroy();
  // The creative served, once loaded.
  const AdCreative* creative() const;

  engine::Event<> OnAdLoaded;
  engine::Event<const AdError&> OnAdFailedToLoad;
  engine::Event<> OnAdPresented;  // on screen
  engine::Event<> OnAdClosed;     // the player closed it
  engine::Event<const AdError&> OnAdFailedToPresent;
  engine::Event<> OnAdImpressionRecorded;
  engine::Event<const AdValue&> OnAdPaid;

  const detail::AdState& state() const { return state_; }

 protected:
  FullScreenAd(AdKind kind, std::string adUnitId);
  void StartLoad();

 private:
  friend class AdNetwork;
  detail::AdState state_;
};

class InterstitialAd : public FullScreenAd {
 public:
  static std::shared_ptr<InterstitialAd> Create(std::string adUnitId);
  void LoadAd(const AdRequest&) { StartLoad(); }

 private:
  explicit InterstitialAd(std::string id) : FullScreenAd(AdKind::Interstitial, std::move(id)) {}
};

class RewardedAd : public FullScreenAd {
 public:
  static std::shared_ptr<RewardedAd> Create(std::string adUnitId);
  void LoadAd(const AdRequest&) { StartLoad(); }
  // Raised once the player has watched the ad to its end, before it closes.
  engine::Event<const Reward&> OnUserEarnedReward;

 private:
  explicit RewardedAd(std::string id) : FullScreenAd(AdKind::Rewarded, std::move(id)) {}
};

class AppOpenAd : public FullScreenAd {
 public:
  friend class AdNetwork;
  using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd> ad, const AdError* error)>;
  // Loads an app-open ad; the callback runs once, with the ad or with an error.
  static void Load(std::string adUnitId, ScreenOrientation orientation, const AdRequest&, LoadCallback callback);

 private:
  explicit AppOpenAd(std::string id) : FullScreenAd(AdKind::AppOpen, std::move(id)) {}
};

// A banner: shows at its position from its load until it is destroyed (dropping the handle does
// not take it off the screen, as a platform view would not).
class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, AdPosition position);
  BannerView(const BannerView&) = delete;
  void LoadAd(const AdRequest&);
  void Destroy();
  bool visible() const;
  const std::string& adUnitId() const;
  AdPosition position() const { return position_; }
  AdSize size() const { return size_; }
  const AdCreative* creative() const;

  engine::Event<> OnBannerAdLoaded;
  engine::Event<const AdError&> OnBannerAdLoadFailed;
  engine::Event<> OnAdImpressionRecorded;
  engine::Event<const AdValue&> OnAdPaid;

  const detail::AdState& state() const { return state_; }

 private:
  friend class AdNetwork;
  BannerView(std::string id, AdSize size, AdPosition position);
  detail::AdState state_;
  AdSize size_;
  AdPosition position_;
};

// A native ad: its parts, for the game to lay out, and the display objects registered for them.
class NativeAd {
 public:
  explicit NativeAd(std::shared_ptr<const AdCreative> creative) : creative_(std::move(creative)) {}
  std::shared_ptr<engine::Texture> GetIconTexture() const { return creative_->icon; }
  std::shared_ptr<engine::Texture> GetAdChoicesLogoTexture() const { return creative_->adChoices; }
  std::string GetHeadlineText() const { return creative_->headline; }
  std::string GetCallToActionText() const { return creative_->callToAction; }
  std::string GetAdvertiserText() const { return creative_->advertiser; }
  // Tells the SDK which UI object shows each part, so a click on it counts for the ad. A
  // registration needs a live UI object (one with a rect); it reports whether it took.
  bool RegisterIconImageGameObject(engine::Object* o) { return Register(icon_, o); }
  bool RegisterAdChoicesLogoGameObject(engine::Object* o) { return Register(adChoices_, o); }
  bool RegisterHeadlineTextGameObject(engine::Object* o) { return Register(headline_, o); }
  bool RegisterCallToActionGameObject(engine::Object* o) { return Register(callToAction_, o); }
  bool RegisterAdvertiserTextGameObject(engine::Object* o) { return Register(advertiser_, o); }
  // The objects registered so far (null where none took), in the order above.
  std::vector<engine::Object*> registeredObjects() const;
  const AdCreative& creative() const { return *creative_; }

 private:
  bool Register(engine::Ref<engine::Object>& slot, engine::Object* o);
  std::shared_ptr<const AdCreative> creative_;
  engine::Ref<engine::Object> icon_, adChoices_, headline_, callToAction_, advertiser_;
};

class AdLoader : public std::enable_shared_from_this<AdLoader> {
 public:
  class Builder {
   public:
    explicit Builder(std::string adUnitId) : id_(std::move(adUnitId)) {}
    Builder& ForNativeAd() {
      native_ = true;
      return *this;
    }
    std::shared_ptr<AdLoader> Build() const;

   private:
    std::string id_;
    bool native_ = false;
  };
  AdLoader(const AdLoader&) = delete;
  // Exactly one of the two events follows each load (a new load replaces one still pending).
  void LoadAd(const AdRequest&);
  const std::string& adUnitId() const;

  engine::Event<std::shared_ptr<NativeAd>> OnNativeAdLoaded;
  engine::Event<const AdError&> OnAdFailedToLoad;

  const detail::AdState& state() const { return state_; }

 private:
  friend class AdNetwork;
  AdLoader(std::string id, bool native);
  detail::AdState state_;
  bool native_;
};

}  // namespace platform
