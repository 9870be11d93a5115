/*
 * Plays the part of an ad network inside the program: it answers load requests with creatives or
 * errors chosen by seeded random draws, and keeps the one full-screen ad, the banners and the
 * native ads that are alive. The SDK classes at the end hold little beyond their state and pass
 * their calls to AdNetwork. A load goes through Request, which waits for initialization, has
 * Decide pick the outcome and posts the answer after the kind's latency. Pump runs posted work at
 * the end of a frame, so callbacks reach the game after the call that caused them has returned.
 * Settings come from JSON or from Set, and Configure restarts the draws and rebuilds the
 * creatives.
 */
#include "platform/ads/AdNetwork.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/BoundedRead.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "platform/ads/AdOverlay.h"

namespace platform {
namespace {

// Indexed by the numeric value of AdKind, so the order here must match the enum. The same names
// are the keys of "kinds" in the settings file and the kinds that Set accepts.
constexpr const char* kKindNames[kAdKindCount] = {"interstitial", "rewarded", "banner", "native", "appopen"};

// Error codes as ad networks report them.
constexpr int kInvalidRequest = 1;
constexpr int kNetworkError = 2;
constexpr int kNoFill = 3;

// Blends linearly, alpha included: t = 0 gives a, t = 1 gives b. t is not clamped, so callers keep
// it between 0 and 1.
engine::Color Mix(engine::Color a, engine::Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The pictures of a creative, drawn from its brand colour: an icon (a rounded tile with a ring),
// the ad-choices logo (a blue play triangle on light grey) and a picture for full-screen ads.
std::shared_ptr<engine::Texture> MakeIcon(engine::Color brand) {
  const int n = 96;
  auto t = std::make_shared<engine::Texture>(n, n, engine::Color::Clear());
  const float c = (n - 1) * 0.5f, corner = 18;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // dx and dy measure how far a pixel reaches into a corner zone; they are 0 along the
      // straight edges. With c = 47.5 and corner = 18 the zone starts 29.5 pixels from the centre:
      // pixel (0, 48) has dx = 18, dy = 0 and is kept, while (0, 0) has 18 and 18, lies outside
      // the corner circle and stays transparent.
      float dx = std::max(0.0f, std::abs(x - c) - (c - corner)), dy = std::max(0.0f, std::abs(y - c) - (c - corner));
      if (dx * dx + dy * dy > corner * corner) continue;
      float r = std::hypot(x - c, y - c);
      engine::Color px = Mix(brand, engine::Color(0, 0, 0, 1), 0.25f * float(y) / n);
      if (r > 22 && r < 32) px = engine::Color::White();
      if (r <= 12) px = Mix(brand, engine::Color::White(), 0.6f);
      t->SetPixel(x, y, px);
    }
  return t;
}

std::shared_ptr<engine::Texture> MakeAdChoices() {
  const int n = 32;
  auto t = std::make_shared<engine::Texture>(n, n, engine::Color(0.92f, 0.92f, 0.92f, 1));
  const engine::Color blue(0.0f, 0.67f, 0.92f, 1);
  for (int y = 4; y < n - 4; ++y) {
    // The row's distance from the nearer of the top and bottom ends sets its length. Row 4 gives 0
    // and draws nothing; rows 15 and 16 give 11, hence int(17.6) = 17 pixels, which forms the tip.
    float half = float(std::min(y - 4, n - 5 - y));  // a triangle pointing right
    for (int x = 8; x < 8 + int(half * 1.6f) && x < n - 4; ++x) t->SetPixel(x, y, blue);
  }
  return t;
}

std::shared_ptr<engine::Texture> MakePicture(engine::Color brand, int variant) {
  const int w = 320, h = 180;
  auto t = std::make_shared<engine::Texture>(w, h, brand);
  const engine::Color dark = Mix(brand, engine::Color(0, 0, 0, 1), 0.55f);
  const engine::Color light = Mix(brand, engine::Color::White(), 0.55f);
  // The variant moves the disc and shifts the stripes, so creatives of one brand colour still
  // differ. The disc takes five places, from x = 96 to x = 224, and then repeats.
  const float cx = w * (0.3f + 0.1f * float(variant % 5)), cy = h * 0.55f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      engine::Color px = Mix(dark, brand, float(y) / h);
      if (((x + y + variant * 7) / 24) % 2 == 0) px = Mix(px, light, 0.12f);
      if (std::hypot(x - cx, y - cy) < h * 0.3f) px = light;
      t->SetPixel(x, y, px);
    }
  return t;
}

// Reads an optional number: a missing name succeeds and leaves out as it was, which is what lets a
// settings file override just some values. On a bad value out is untouched too. The error pointer
// is written without a check, so it must not be null.
bool ReadKnob(const nlohmann::json& j, const char* name, double lo, double hi, double& out, std::string* error,
              const std::string& where) {
  if (!j.contains(name)) return true;
  const auto& v = j.at(name);
  // The type test comes first because get<double>() throws on a text or an object. NaN passes both
  // range comparisons, so isfinite is what rejects it.
  if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi || !std::isfinite(v.get<double>())) {
    *error = where + "." + name + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return false;
  }
  out = v.get<double>();
  return true;
}

// Accepts exactly "#RRGGBB" and sets alpha to 1; out changes only on success. "#3380E6" gives
// 51/255 = 0.2, 128/255 = 0.502 and 230/255 = 0.902.
bool ParseColor(const std::string& text, engine::Color& out) {
  if (text.size() != 7 || text[0] != '#') return false;
  // Checking every digit first keeps std::stoi below from throwing, or from quietly accepting a
  // sign or a space.
  for (size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  auto byte = [&](size_t at) { return float(std::stoi(text.substr(at, 2), nullptr, 16)) / 255.0f; };
  out = engine::Color(byte(1), byte(3), byte(5), 1);
  return true;
}

}  // namespace

const char* AdKindName(AdKind kind) { return kKindNames[size_t(kind)]; }

// The match is exact and case-sensitive. "all" is not a kind here; Set handles that word itself.
std::optional<AdKind> AdKindFromName(const std::string& name) {
  for (int i = 0; i < kAdKindCount; ++i)
    if (name == kKindNames[i]) return AdKind(i);
  return std::nullopt;
}

// Merges a settings text over `into`: settings the text leaves out keep their values, but an
// inventory replaces the whole list. Unknown settings are errors at the top level and inside a
// kind. A null error pointer is allowed.
bool ApplyAdSettingsJson(const std::string& text, AdSettings& into, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  nlohmann::json j;
  try {
    j = engine::ParseJson(text);  // the engine's parser: bounded nesting, finite numbers
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  if (!j.is_object()) return *error = "the settings are a JSON object", false;
  // All changes go to this copy, which is moved into `into` at the very end. A file that is wrong
  // halfway through therefore changes nothing.
  AdSettings s = into;
  try {
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const auto& v = it.value();
      if (key == "seed") {
        // A negative number or one with a fraction is not stored as unsigned, so it fails the
        // first test before get<uint64_t>() could convert it.
        if (!v.is_number_unsigned() || v.get<uint64_t>() > UINT32_MAX) return *error = "seed must be a whole number 0 to 4294967295", false;
        s.seed = v.get<uint32_t>();
      } else if (key == "initLatency" || key == "rewardSeconds") {
        double& out = key == "initLatency" ? s.initLatency : s.rewardSeconds;
        if (!ReadKnob(j, key.c_str(), 0, 3600, out, error, "settings")) return false;
      } else if (key == "currency") {
        const std::string code = v.is_string() ? v.get<std::string>() : "";
        if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
          return *error = "currency must be a three-letter code in capitals, like \"USD\"", false;
        s.currency = v.get<std::string>();
      } else if (key == "kinds") {
        if (!v.is_object()) return *error = "kinds must be an object", false;
        for (auto k = v.begin(); k != v.end(); ++k) {
          auto kind = AdKindFromName(k.key());
          if (!kind) return *error = "unknown kind of ad '" + k.key() + "'", false;
          if (!k.value().is_object()) return *error = "kinds." + k.key() + " must be an object", false;
          // ReadKnob looks up just the names it is given and would pass over a misspelt one in
          // silence, so unknown names are refused before any value is read.
          for (auto m = k.value().begin(); m != k.value().end(); ++m)
            if (m.key() != "fill" && m.key() != "fail" && m.key() != "latency" && m.key() != "showFail" && m.key() != "valueMicros")
              return *error = "kinds." + k.key() + ": unknown setting '" + m.key() + "'", false;
          AdKindSettings& ks = s.of(*kind);
          const std::string where = "kinds." + k.key();
          if (!ReadKnob(k.value(), "fill", 0, 1, ks.fill, error, where) || !ReadKnob(k.value(), "fail", 0, 1, ks.fail, error, where) ||
              !ReadKnob(k.value(), "latency", 0, 3600, ks.latency, error, where) ||
              !ReadKnob(k.value(), "showFail", 0, 1, ks.showFail, error, where))
            return false;
          if (k.value().contains("valueMicros")) {
            const auto& vm = k.value().at("valueMicros");
            // Whole numbers too large for int64_t are refused as well: as unsigned they turn
            // negative in the conversion, and beyond 64 bits the parser holds them as floating
            // point.
            if (!vm.is_number_integer() || vm.get<int64_t>() < 0) return *error = where + ".valueMicros must be a whole number, 0 or more", false;
            ks.valueMicros = vm.get<int64_t>();
          }
        }
      } else if (key == "inventory") {
        // An empty list is refused because Decide takes the creative's index modulo the size of
        // the inventory.
        if (!v.is_array() || v.empty()) return *error = "inventory must be a list of at least one creative", false;
        if (v.size() > kMaxAdCreatives)
          return *error = "inventory holds " + std::to_string(v.size()) + " creatives; at most " +
                          std::to_string(kMaxAdCreatives) + " are allowed",
                 false;
        std::vector<AdCreativeEntry> list;
        for (size_t i = 0; i < v.size(); ++i) {
          const auto& c = v[i];
          const std::string where = "inventory[" + std::to_string(i) + "]";
          if (!c.is_object()) return *error = where + " must be an object", false;
          AdCreativeEntry entry;
          // Each pair ties a JSON name to the field it fills. An absent name leaves the field at
          // its default; of the four, only the headline is required.
          for (auto [name, field] : {std::pair{"headline", &entry.headline}, std::pair{"advertiser", &entry.advertiser},
                                     std::pair{"callToAction", &entry.callToAction}, std::pair{"body", &entry.body}}) {
            if (!c.contains(name)) continue;
            if (!c.at(name).is_string()) return *error = where + "." + name + " must be a text", false;
            *field = c.at(name).get<std::string>();
          }
          if (entry.headline.empty()) return *error = where + " needs a headline", false;
          if (c.contains("color") && (!c.at("color").is_string() || !ParseColor(c.at("color").get<std::string>(), entry.color)))
            return *error = where + ".color must be \"#RRGGBB\"", false;
          list.push_back(std::move(entry));
        }
        s.inventory = std::move(list);
      } else {
        return *error = "unknown setting '" + key + "'", false;
      }
    }
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  into = std::move(s);
  return true;
}

// ---- the network -----------------------------------------------------------------------------

AdNetwork& AdNetwork::Instance() { return engine::Engine::Get().Service<AdNetwork>(); }

// Leaves the network with usable settings and at least one creative whether or not the settings
// file exists. A missing file is passed over in silence; one that exists but cannot be used is
// logged.
AdNetwork::AdNetwork(engine::Engine& e) : engine_(e), overlay_(std::make_unique<AdOverlay>()) {
  // The designer's settings, when the assets have them; otherwise one plain creative.
  std::string error;
  const std::string path = engine::Resources::AssetDir() + "/ads/network.json";
  if (std::ifstream(path).good() && !LoadSettingsFile(path, &error)) engine::Log::Error("Ad network settings " + path + ": " + error);
  if (settings_.inventory.empty()) settings_.inventory.push_back({"Drive", "Drive", "Play", "", {0.2f, 0.5f, 0.9f, 1}});
  // Needed when no file was loaded, since nothing has seeded the generator or built the creatives
  // by then. After a successful load it repeats that work with the same result.
  Configure(settings_);
  // The hook goes with the engine, as the network does; no frame runs once it is gone.
  e.OnFrameEnd([this] { Pump(); });
}

// Defaulted here because the unique_ptr needs the complete type AdOverlay to delete it.
AdNetwork::~AdNetwork() = default;

// Puts a full set of settings in force. The generator is reseeded and the rotation of creatives
// starts over, so the same settings followed by the same requests and shows give the same
// outcomes. Posted answers, live ads and the request counts are left alone.
void AdNetwork::Configure(AdSettings s) {
  // Settings without creatives keep the current ones, so that Decide has something to hand out.
  if (s.inventory.empty()) s.inventory = settings_.inventory;
  settings_ = std::move(s);
  random_.seed(settings_.seed);
  BuildInventory();
}

bool AdNetwork::LoadSettingsFile(const std::string& path, std::string* error) {
  std::string text, why;
  if (!engine::ReadFileBounded(path, kMaxAdSettingsBytes, text, why)) {
    if (error) *error = "cannot read " + path + " (" + why + ")";
    return false;
  }
  // Starts from the settings in force, so the file is a set of changes to them. If reading or
  // parsing fails, Configure is not reached and the network goes on as before.
  AdSettings s = settings_;
  if (!ApplyAdSettingsJson(text, s, error)) return false;
  Configure(std::move(s));
  return true;
}

// Changes one knob for one kind, or for all of them. Unlike Configure it neither reseeds nor
// rebuilds, so the random sequence and the creative rotation carry on. The knob is spelt
// "showfail" here but "showFail" in the JSON.
bool AdNetwork::Set(const std::string& kind, const std::string& knob, double value, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::vector<AdKind> kinds;
  if (kind == "all") {
    for (int i = 0; i < kAdKindCount; ++i) kinds.push_back(AdKind(i));
  } else if (auto k = AdKindFromName(kind)) {
    kinds.push_back(*k);
  } else {
    return *error = "unknown kind of ad '" + kind + "' (interstitial, rewarded, banner, native, appopen, all)", false;
  }
  const bool share = knob == "fill" || knob == "fail" || knob == "showfail";
  if (!share && knob != "latency") return *error = "unknown setting '" + knob + "' (fill, fail, latency, showfail)", false;
  // The value is checked before the loop below, so a refused call leaves every kind unchanged.
  if (!std::isfinite(value) || value < 0 || (share && value > 1) || (!share && value > 3600))
    return *error = knob + (share ? " is a share from 0 to 1" : " is seconds from 0 to 3600"), false;
  for (AdKind k : kinds) {
    AdKindSettings& s = settings_.of(k);
    (knob == "fill" ? s.fill : knob == "fail" ? s.fail : knob == "showfail" ? s.showFail : s.latency) = value;
  }
  return true;
}

// Turns the settings' entries into creatives with their pictures. The ad-choices logo is the same
// for all, so one texture is shared; icon and picture depend on the entry's colour.
void AdNetwork::BuildInventory() {
  inventory_.clear();
  nextCreative_ = 0;
  auto adChoices = MakeAdChoices();
  int variant = 0;
  for (const AdCreativeEntry& entry : settings_.inventory) {
    auto c = std::make_shared<AdCreative>();
    c->headline = entry.headline;
    c->advertiser = entry.advertiser;
    c->callToAction = entry.callToAction.empty() ? "Open" : entry.callToAction;
    c->body = entry.body;
    c->color = entry.color;
    c->icon = MakeIcon(entry.color);
    c->icon->name = "ad icon: " + entry.headline;
    c->adChoices = adChoices;
    c->image = MakePicture(entry.color, variant++);
    c->image->name = "ad picture: " + entry.headline;
    inventory_.push_back(std::move(c));
  }
}

// Counts requests that have been sent, failed ones included. Loads still waiting for
// initialization are not in it.
int AdNetwork::totalLoadRequests() const {
  int n = 0;
  for (int r : requests_) n += r;
  return n;
}

double AdNetwork::Now() const { return engine_.clock().unscaledTime; }

// Gives a number from 0 up to but not including 1 when the generator yields 32 bits: the top 24
// are kept, so 0x80000000 becomes 0x800000 / 2^24 = 0.5. Leaving out 1 matters to Decide: a share
// of 0 then excludes an outcome and a share of 1 makes it certain.
double AdNetwork::Draw() { return double(random_() >> 8) / double(1u << 24); }

// Queues fn for the first Pump at or after the delay. Even a delay of 0 does not run it inside the
// caller. The growing order number keeps calls that fall due at the same time in the order they
// were posted.
void AdNetwork::Post(double delay, std::function<void()> fn) {
  pending_.push_back({Now() + std::max(0.0, delay), ++order_, std::move(fn)});
}

// May be called repeatedly. Each call posts its own completion; the first to run marks the network
// ready and sends the waiting loads, and later ones just report to their caller. Loads go out
// before onComplete, so they take their random draws ahead of anything requested there.
void AdNetwork::Initialize(std::function<void()> onComplete) {
  auto finish = [this, onComplete = std::move(onComplete)] {
    if (!initialized_) {
      initialized_ = true;
      initializing_ = false;
      // The list is moved out before it is walked, so the loop does not depend on the member while
      // the sends run.
      auto waiting = std::move(waitingForInit_);
      waitingForInit_.clear();
      for (auto& send : waiting) send();
    }
    if (onComplete) onComplete();
  };
  if (initialized_) return Post(0, std::move(finish));
  initializing_ = true;
  Post(settings_.initLatency, std::move(finish));
}

AdNetwork::Outcome AdNetwork::Decide(AdKind kind, const std::string& adUnitId) {
  const AdKindSettings& s = settings_.of(kind);
  // Both draws are always taken, so one kind's settings never shift another's luck.
  double failDraw = Draw(), fillDraw = Draw();
  Outcome o;
  if (adUnitId.empty()) {
    o.error = {kInvalidRequest, "Invalid request: the ad unit id is empty."};
  } else if (failDraw < s.fail) {
    o.error = {kNetworkError, "Network error: the ad server did not answer."};
  } else if (fillDraw >= s.fill) {
    o.error = {kNoFill, "No fill."};
  } else {
    o.ok = true;
    // One counter serves all kinds and moves only on success: three creatives go out as 0, 1, 2,
    // 0. Configure and the constructor keep the inventory from being empty.
    o.creative = inventory_[nextCreative_++ % inventory_.size()];
  }
  return o;
}

void AdNetwork::Request(AdKind kind, const std::string& adUnitId, std::function<void(const Outcome&)> answer) {
  // Counted when the request leaves for the network, which is once the SDK is ready.
  auto send = [this, kind, adUnitId, answer = std::move(answer)] {
    ++requests_[size_t(kind)];
    Outcome o = Decide(kind, adUnitId);
    Post(settings_.of(kind).latency, [answer, o] { answer(o); });
  };
  if (initialized_)
    send();
  else
    waitingForInit_.push_back(std::move(send));  // the SDK queues loads until it is ready
}

void AdNetwork::Load(FullScreenAd& ad) {
  using Phase = detail::AdState::Phase;
  // Loading a destroyed ad or one on screen is ignored without an event. Any other phase may load,
  // and a loaded ad gives up its readiness until the new answer arrives.
  if (ad.state_.phase == Phase::Destroyed || ad.state_.phase == Phase::Showing) return;
  ad.state_.phase = Phase::Loading;
  // Each load gets a new number and Destroy raises it too, so an answer carrying an older number
  // is recognised as out of date and dropped.
  const uint64_t gen = ++ad.state_.generation;
  std::erase_if(fullScreen_, [](auto& w) { return w.expired(); });
  fullScreen_.push_back(ad.weak_from_this());
  // The pending answer holds the ad weakly: if the game lets go of it meanwhile, no event is
  // raised.
  std::weak_ptr<FullScreenAd> weak = ad.weak_from_this();
  Request(ad.state_.kind, ad.state_.adUnitId, [weak, gen](const Outcome& o) {
    auto a = weak.lock();
    if (!a || a->state_.generation != gen || a->state_.phase != Phase::Loading) return;  // dropped or reloaded
    if (o.ok) {
      a->state_.phase = Phase::Loaded;
      a->state_.creative = o.creative;
      a->OnAdLoaded.Raise();
    } else {
      a->state_.phase = Phase::Failed;
      a->OnAdFailedToLoad.Raise(o.error);
    }
  });
}

void AdNetwork::LoadAppOpen(std::string adUnitId, AppOpenAd::LoadCallback callback) {
  std::shared_ptr<AppOpenAd> ad(new AppOpenAd(adUnitId));
  ad->state_.phase = detail::AdState::Phase::Loading;
  // The answer owns the ad, because the caller has no handle to it until the callback. On success
  // the callback must keep the pointer if it wants the ad, since fullScreen_ does not keep it
  // alive.
  Request(AdKind::AppOpen, adUnitId, [this, ad, callback = std::move(callback)](const Outcome& o) {
    if (o.ok) {
      ad->state_.phase = detail::AdState::Phase::Loaded;
      ad->state_.creative = o.creative;
      fullScreen_.push_back(ad);
      if (callback) callback(ad, nullptr);
    } else {
      ad->state_.phase = detail::AdState::Phase::Failed;
      // The error lives in the stored outcome, so the pointer is good only during the callback.
      if (callback) callback(nullptr, &o.error);
    }
  });
}

// Puts a loaded ad on screen, one at a time. Refusals arrive later through OnAdFailedToPresent,
// not as an exception or a return value. The ad must be owned by a shared_ptr, or shared_from_this
// throws.
void AdNetwork::Show(FullScreenAd& ad) {
  using Phase = detail::AdState::Phase;
  std::shared_ptr<FullScreenAd> self = ad.shared_from_this();
  auto fail = [this, weak = std::weak_ptr<FullScreenAd>(self)](std::string why) {
    Post(0, [weak, why] {
      if (auto a = weak.lock()) a->OnAdFailedToPresent.Raise(AdError{0, why});
    });
  };
  if (ad.state_.phase != Phase::Loaded) return fail("The ad is not ready to be shown.");
  if (showing_) return fail("Another ad is already on screen.");
  const AdKind kind = ad.state_.kind;
  // Drawn only after the checks above, so a call refused by them does not shift the random
  // sequence.
  if (Draw() < settings_.of(kind).showFail) {
    ad.state_.phase = Phase::Shown;  // used up
    return fail("The ad could not be presented.");
  }
  ad.state_.phase = Phase::Showing;
  showing_ = self;
  rewardGranted_ = false;
  if (shows_.size() >= kMaxAdShowRecords) shows_.erase(shows_.begin());  // no show is on screen here
  // An index into shows_, valid while the ad is on screen; the oldest record is dropped before it
  // is taken, as erasing later would shift it. A closedAt of -1 marks a show still running.
  showingRecord_ = int(shows_.size());
  shows_.push_back({kind, ad.state_.adUnitId, ad.state_.creative ? ad.state_.creative->headline : "", Now(), -1, false});
  // The paid value is worked out now, so a settings change before the next Pump does not alter it.
  Post(0, [self, value = ValueOf(kind)] {
    self->OnAdPresented.Raise();
    self->OnAdImpressionRecorded.Raise();
    self->OnAdPaid.Raise(value);
  });
}

// Cancels a pending load through the generation and takes the ad off the screen. Unlike Close it
// raises no OnAdClosed. showing_ may hold the last reference, so the ad must not be touched after
// the reset.
void AdNetwork::Destroy(FullScreenAd& ad) {
  ad.state_.phase = detail::AdState::Phase::Destroyed;
  ++ad.state_.generation;
  if (showing_.get() == &ad) {
    if (showingRecord_ >= 0) shows_[size_t(showingRecord_)].closedAt = Now();
    showing_.reset();
    showingRecord_ = -1;
  }
}

std::optional<AdKind> AdNetwork::showingKind() const {
  if (!showing_) return std::nullopt;
  return showing_->state_.kind;
}

bool AdNetwork::Close() {
  if (!showing_) return false;
  // Taking the reference out frees the screen at once, and the posted event then keeps the ad
  // alive until OnAdClosed has been raised.
  std::shared_ptr<FullScreenAd> ad = std::move(showing_);
  showing_.reset();
  ad->state_.phase = detail::AdState::Phase::Shown;
  if (showingRecord_ >= 0) shows_[size_t(showingRecord_)].closedAt = Now();
  showingRecord_ = -1;
  Post(0, [ad] { ad->OnAdClosed.Raise(); });
  return true;
}

// Grants at most once per show, and does nothing unless a rewarded ad is on screen. The cast
// relies on that kind being carried by RewardedAd objects alone.
void AdNetwork::GrantReward() {
  if (rewardGranted_ || !showing_ || showing_->state_.kind != AdKind::Rewarded) return;
  rewardGranted_ = true;
  if (showingRecord_ >= 0) shows_[size_t(showingRecord_)].rewarded = true;
  auto ad = std::static_pointer_cast<RewardedAd>(showing_);
  Post(0, [ad] { ad->OnUserEarnedReward.Raise(Reward{"test drive", 1}); });
}

bool AdNetwork::WatchToEnd() {
  if (!showing_ || showing_->state_.kind != AdKind::Rewarded) return false;
  // The reward must come before Close, which clears showing_ and would turn GrantReward into a
  // no-op. Posted in this order, OnUserEarnedReward is also raised before OnAdClosed.
  GrantReward();
  return Close();
}

// Seconds until the reward falls due: with rewardSeconds 5, shown at 12 and now 14, it gives 3. It
// is also 0 when no rewarded ad is on screen or the reward is already granted, so 0 alone does not
// mean one is due.
double AdNetwork::rewardRemaining() const {
  if (!showing_ || showing_->state_.kind != AdKind::Rewarded || rewardGranted_ || showingRecord_ < 0) return 0;
  return std::max(0.0, settings_.rewardSeconds - (Now() - shows_[size_t(showingRecord_)].shownAt));
}

void AdNetwork::Load(BannerView& banner) {
  using Phase = detail::AdState::Phase;
  if (banner.state_.phase == Phase::Destroyed) return;
  // A banner on screen stays in Showing while it reloads, and if the reload fails it keeps its old
  // creative.
  if (banner.state_.phase != Phase::Showing) banner.state_.phase = Phase::Loading;
  const uint64_t gen = ++banner.state_.generation;
  std::weak_ptr<BannerView> weak = banner.weak_from_this();
  Request(AdKind::Banner, banner.state_.adUnitId, [this, weak, gen](const Outcome& o) {
    auto b = weak.lock();
    if (!b || b->state_.generation != gen || b->state_.phase == Phase::Destroyed) return;
    if (o.ok) {
      b->state_.phase = Phase::Showing;
      b->state_.creative = o.creative;
      // banners_ owns its entries, so a loaded banner stays up until Destroy even if the game
      // drops its handle. A reload keeps its place in the list instead of adding it twice.
      if (std::find(banners_.begin(), banners_.end(), b) == banners_.end()) banners_.push_back(b);
      b->OnBannerAdLoaded.Raise();
      b->OnAdImpressionRecorded.Raise();
      b->OnAdPaid.Raise(ValueOf(AdKind::Banner));
    } else {
      if (b->state_.phase != Phase::Showing) b->state_.phase = Phase::Failed;
      b->OnBannerAdLoadFailed.Raise(o.error);
    }
  });
}

void AdNetwork::Destroy(BannerView& banner) {
  banner.state_.phase = detail::AdState::Phase::Destroyed;
  ++banner.state_.generation;
  std::erase_if(banners_, [&](auto& b) { return b.get() == &banner; });
}

// The banner that joined the list last wins; destroying it brings back the one before.
const BannerView* AdNetwork::visibleBanner() const { return banners_.empty() ? nullptr : banners_.back().get(); }

void AdNetwork::Load(AdLoader& loader) {
  const uint64_t gen = ++loader.state_.generation;
  loader.state_.phase = detail::AdState::Phase::Loading;
  std::weak_ptr<AdLoader> weak = loader.weak_from_this();
  // A loader built for no kind of ad has nothing to ask for: it answers with an error, as it
  // answers everything, after the call.
  std::string unit = loader.native_ ? loader.state_.adUnitId : std::string();
  Request(AdKind::Native, unit, [this, weak, gen](const Outcome& o) {
    auto l = weak.lock();
    if (!l || l->state_.generation != gen) return;
    if (o.ok) {
      l->state_.phase = detail::AdState::Phase::Loaded;
      auto native = std::make_shared<NativeAd>(o.creative);
      std::erase_if(natives_, [](auto& w) { return w.expired(); });
      // Kept weakly, for AnyLoaded and Showing. The ad lives on only if a handler of the event
      // below keeps the pointer.
      natives_.push_back(native);
      l->OnNativeAdLoaded.Raise(native);
    } else {
      l->state_.phase = detail::AdState::Phase::Failed;
      l->OnAdFailedToLoad.Raise(o.error);
    }
  });
}

bool AdNetwork::AnyLoaded(AdKind k) const {
  if (k == AdKind::Banner) return visibleBanner() != nullptr;
  if (k == AdKind::Native) return std::any_of(natives_.begin(), natives_.end(), [](auto& w) { return !w.expired(); });
  return std::any_of(fullScreen_.begin(), fullScreen_.end(), [k](auto& w) {
    auto a = w.lock();
    return a && a->state_.kind == k && a->state_.phase == detail::AdState::Phase::Loaded;
  });
}

// A native ad has no show call, so it counts as showing while at least one of its registered
// objects is active in the hierarchy.
bool AdNetwork::Showing(AdKind k) const {
  if (k == AdKind::Banner) return visibleBanner() != nullptr;
  if (k == AdKind::Native)
    return std::any_of(natives_.begin(), natives_.end(), [](auto& w) {
      auto n = w.lock();
      if (!n) return false;
      for (engine::Object* o : n->registeredObjects())
        if (o && o->activeInHierarchy()) return true;
      return false;
    });
  return showingKind() == k;
}

void AdNetwork::Pump() {
  // Done before the due work is collected, so the reward event posted here is raised in this same
  // Pump.
  if (showing_ && showing_->state_.kind == AdKind::Rewarded && !rewardGranted_ && rewardRemaining() <= 0) GrantReward();
  // What is due now, in the order it was posted; what these calls post waits for a later frame.
  const double now = Now();
  // Callbacks run from this separate list because they may Post, which grows pending_ and could
  // move its elements.
  std::vector<Pending> due;
  for (auto& p : pending_)
    if (p.due <= now + 1e-9) due.push_back(std::move(p));
  std::erase_if(pending_, [](const Pending& p) { return !p.fn; });
  // pending_ is in posting order, not due order. A call posted at 0 with a delay of 2 is due after
  // one posted at 1 with a delay of 0.5, and a long frame can make both due together.
  std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  for (auto& p : due) engine::Engine::Guard("ad network callback", nullptr, p.fn);
  // Comes last so that the overlay reflects what the callbacks changed in this frame.
  overlay_->Update(*this);
}

// ---- the SDK classes -------------------------------------------------------------------------

void MobileAds::Initialize(std::function<void()> onComplete) { AdNetwork::Instance().Initialize(std::move(onComplete)); }

FullScreenAd::FullScreenAd(AdKind kind, std::string adUnitId) {
  state_.kind = kind;
  state_.adUnitId = std::move(adUnitId);
}
const std::string& FullScreenAd::adUnitId() const { return state_.adUnitId; }
bool FullScreenAd::IsLoaded() const { return state_.phase == detail::AdState::Phase::Loaded; }
void FullScreenAd::Show() { AdNetwork::Instance().Show(*this); }
void FullScreenAd::Destroy() { AdNetwork::Instance().Destroy(*this); }
const AdCreative* FullScreenAd::creative() const { return state_.creative.get(); }
void FullScreenAd::StartLoad() { AdNetwork::Instance().Load(*this); }

// Hands out a shared_ptr because the network takes weak and shared references from the ad itself.
std::shared_ptr<InterstitialAd> InterstitialAd::Create(std::string adUnitId) {
  return std::shared_ptr<InterstitialAd>(new InterstitialAd(std::move(adUnitId)));
}
std::shared_ptr<RewardedAd> RewardedAd::Create(std::string adUnitId) {
  return std::shared_ptr<RewardedAd>(new RewardedAd(std::move(adUnitId)));
}
// The orientation and the request are ignored; only the unit id and the callback have an effect.
void AppOpenAd::Load(std::string adUnitId, ScreenOrientation, const AdRequest&, LoadCallback callback) {
  AdNetwork::Instance().LoadAppOpen(std::move(adUnitId), std::move(callback));
}

BannerView::BannerView(std::string id, AdSize size, AdPosition position) : size_(size), position_(position) {
  state_.kind = AdKind::Banner;
  state_.adUnitId = std::move(id);
}
std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, AdPosition position) {
  return std::shared_ptr<BannerView>(new BannerView(std::move(adUnitId), size, position));
}
void BannerView::LoadAd(const AdRequest&) { AdNetwork::Instance().Load(*this); }
void BannerView::Destroy() { AdNetwork::Instance().Destroy(*this); }
// True for every banner that has loaded and not been destroyed, even when visibleBanner() picks
// another one.
bool BannerView::visible() const { return state_.phase == detail::AdState::Phase::Showing; }
const std::string& BannerView::adUnitId() const { return state_.adUnitId; }
const AdCreative* BannerView::creative() const { return state_.creative.get(); }

AdLoader::AdLoader(std::string id, bool native) : native_(native) {
  state_.kind = AdKind::Native;
  state_.adUnitId = std::move(id);
}
std::shared_ptr<AdLoader> AdLoader::Builder::Build() const { return std::shared_ptr<AdLoader>(new AdLoader(id_, native_)); }
void AdLoader::LoadAd(const AdRequest&) { AdNetwork::Instance().Load(*this); }
const std::string& AdLoader::adUnitId() const { return state_.adUnitId; }

// Accepts only a living object with a RectTransform; otherwise it returns false and the slot keeps
// what it held.
bool NativeAd::Register(engine::Ref<engine::Object>& slot, engine::Object* o) {
  if (!o || !o->IsAlive() || !o->GetComponent<engine::RectTransform>()) return false;
  slot = o;
  return true;
}

std::vector<engine::Object*> NativeAd::registeredObjects() const {
  // Entries can be null, so callers test each one, as AdNetwork::Showing does.
  return {icon_.Get(), adChoices_.Get(), headline_.Get(), callToAction_.Get(), advertiser_.Get()};
}

}  // namespace platform
