#pragma once
// The ad network behind the SDK classes of MobileAds.h: a small local inventory of creatives,
// served with a fill rate, a load latency and injected failures per kind of ad, from a seeded
// generator so that every run with the same settings and calls serves the same ads.
//
// One network per engine run (an engine service). It answers from an end-of-frame hook of the
// engine, so an event never runs inside the call that asked for it, and it draws what is on
// screen (a full-screen ad with its close button, the rewarded countdown, the top banner) on an
// overlay canvas of its own that survives scene changes. Headless runs draw the same overlay
// and record every show; scripts and tests close ads through Close() and WatchToEnd().
//
// Settings are JSON (assets/ads/network.json; `drive --ads FILE` and tests lay other files or
// values over it):
//   { "seed": 7, "initLatency": 0.1, "rewardSeconds": 5, "currency": "USD",
//     "kinds": { "interstitial": { "fill": 1, "fail": 0, "latency": 0.5, "showFail": 0,
//                                  "valueMicros": 12000 }, "rewarded": {...}, "banner": {...},
//                "native": {...}, "appopen": {...} },
//     "inventory": [ { "headline": "...", "advertiser": "...", "callToAction": "...",
//                      "body": "...", "color": "#RRGGBB" }, ... ] }
// A member left out keeps its value. "fill" is the share of loads that get an ad, "fail" the
// share that fail with a network error first, "showFail" the share of shows that fail to
// present; all three are 0..1. "latency" is the seconds a load takes to answer.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/MobileAds.h"

namespace engine {
class Engine;
}

namespace platform {

class AdOverlay;

struct AdKindSettings {
  double fill = 1;
  double fail = 0;
  double latency = 0.5;
  double showFail = 0;
  int64_t valueMicros = 1000;
};

struct AdCreativeEntry {
  std::string headline, advertiser, callToAction, body;
  engine::Color color{0.2f, 0.5f, 0.9f, 1};
};

struct AdSettings {
  uint32_t seed = 1;
  double initLatency = 0.1;
  double rewardSeconds = 5;
  std::string currency = "USD";
  std::array<AdKindSettings, kAdKindCount> kinds{};
  std::vector<AdCreativeEntry> inventory;

  AdKindSettings& of(AdKind k) { return kinds[size_t(k)]; }
  const AdKindSettings& of(AdKind k) const { return kinds[size_t(k)]; }
};

// Bounds of the settings a designer or `drive --ads` gives: a settings file is a page of JSON,
// the inventory a few dozen creatives (each draws its pictures at start, about 0.3 MB).
inline constexpr size_t kMaxAdSettingsBytes = size_t(1) << 20;
inline constexpr size_t kMaxAdCreatives = 64;
// The network remembers this many of the latest full-screen shows (tests and scripts read them).
inline constexpr size_t kMaxAdShowRecords = 256;

// Lays the JSON text over `into`; false with a reason (nothing changed) when it does not read.
bool ApplyAdSettingsJson(const std::string& text, AdSettings& into, std::string* error);

// One full-screen show, as the network saw it.
struct AdShowRecord {
  AdKind kind = AdKind::Interstitial;
  std::string adUnitId;
  std::string headline;
  double shownAt = 0;    // unscaled seconds
  double closedAt = -1;  // -1 while on screen
  bool rewarded = false;
};

class AdNetwork {
 public:
  static AdNetwork& Instance();  // the current engine's
  explicit AdNetwork(engine::Engine& e);
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;

  // ---- settings ----
  const AdSettings& settings() const { return settings_; }
  // Replaces the settings and restarts the generator from their seed.
  void Configure(AdSettings s);
  // Lays a settings file over the current settings; false with a reason when it cannot.
  bool LoadSettingsFile(const std::string& path, std::string* error);
  // One value: kind is a kind's name or "all", knob one of fill, fail, latency, showfail.
  bool Set(const std::string& kind, const std::string& knob, double value, std::string* error);

  // ---- what happened ----
  bool initialized() const { return initialized_; }
  // Loads sent to the network (those asked for before initialisation count once it is done).
  int loadRequests(AdKind k) const { return requests_[size_t(k)]; }
  int totalLoadRequests() const;
  // The latest shows, oldest first: at most kMaxAdShowRecords of them.
  const std::vector<AdShowRecord>& shows() const { return shows_; }
  // The full-screen ad on screen, if any.
  const FullScreenAd* showing() const { return showing_.get(); }
  std::optional<AdKind> showingKind() const;
  const BannerView* visibleBanner() const;
  // Some live ad of the kind is loaded and not shown yet (a banner: loaded and on screen; a
  // native ad: served and still held by the game).
  bool AnyLoaded(AdKind k) const;
  // On screen: a full-screen ad of the kind, the banner, or a native ad with a registered part
  // that is active in its scene.
  bool Showing(AdKind k) const;
  // Seconds left of the rewarded countdown on screen (0 when watched or none).
  double rewardRemaining() const;

  // ---- the player ----
  // Closes the full-screen ad on screen (a rewarded one keeps its reward only when earned);
  // false when none is showing.
  bool Close();
  // The rewarded ad on screen plays to its end: its reward, then its close. False when none.
  bool WatchToEnd();

  // ---- used by the SDK classes ----
  void Initialize(std::function<void()> onComplete);
  void Load(FullScreenAd& ad);
  void LoadAppOpen(std::string adUnitId, AppOpenAd::LoadCallback callback);
  void Show(FullScreenAd& ad);
  void Destroy(FullScreenAd& ad);
  void Load(BannerView& banner);
  void Destroy(BannerView& banner);
  void Load(AdLoader& loader);

 private:
  struct Outcome {
    bool ok = false;
    AdError error;
    std::shared_ptr<const AdCreative> creative;
  };
  struct Pending {
    double due;
    uint64_t order;
    std::function<void()> fn;
  };
  // Counts the request, then (once initialised) decides its outcome and posts the answer
  // after the kind's latency.
  void Request(AdKind kind, const std::string& adUnitId, std::function<void(const Outcome&)> answer);
  Outcome Decide(AdKind kind, const std::string& adUnitId);
  double Draw();  // 0..1 from the seeded generator
  void Post(double delay, std::function<void()> fn);
  void Pump();  // end of every frame
  void GrantReward();
  void BuildInventory();
  AdValue ValueOf(AdKind k) const { return {settings_.currency, settings_.of(k).valueMicros}; }
  double Now() const;

  engine::Engine& engine_;
  AdSettings settings_;
  std::mt19937 random_;
  std::vector<std::shared_ptr<const AdCreative>> inventory_;
  size_t nextCreative_ = 0;
  bool initialized_ = false;
  bool initializing_ = false;
  std::vector<std::function<void()>> waitingForInit_;
  std::vector<Pending> pending_;
  uint64_t order_ = 0;
  std::array<int, kAdKindCount> requests_{};
  std::vector<AdShowRecord> shows_;

  std::shared_ptr<FullScreenAd> showing_;  // kept until closed, whoever else drops it
  int showingRecord_ = -1;
  bool rewardGranted_ = false;
  std::vector<std::shared_ptr<BannerView>> banners_;  // on screen until destroyed
  std::vector<std::weak_ptr<FullScreenAd>> fullScreen_;
  std::vector<std::weak_ptr<NativeAd>> natives_;
  std::unique_ptr<AdOverlay> overlay_;
};

}  // namespace platform
