/*
 * Fetches a native ad through the ad manager and lays it out on a hidden panel. OnStart asks at
 * once, or polls until a manager exists; the answer comes back to OnAnswer, which only stores it
 * and raises nativeAdLoaded. The next OnFrame takes the flag down, fills the widgets and shows the
 * panel. On a loading screen the answer also starts the timer that activates the loaded scene.
 */
#include "game/ads/NativeAdLoading.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/ads/AdsManager.h"
#include "platform/loading/LoadingScreenService.h"

namespace game {
namespace {

struct NativeAdLoadingSlot {
  engine::Ref<NativeAdLoading> instance;
};

// How a component reads in the log: its object's name and its type, as the editor shows it.
std::string Describe(const engine::Component* c) {
  return c ? c->object().name() + " (" + c->TypeName() + ")" : std::string();
}

}  // namespace

// Null without an engine, and before a first panel has woken.
NativeAdLoading* NativeAdLoading::instance() {
  auto* e = engine::Engine::TryGet();
  auto* slot = e ? e->FindService<NativeAdLoadingSlot>() : nullptr;
  return slot ? slot->instance.Get() : nullptr;
}

void NativeAdLoading::Describe(engine::Fields<NativeAdLoading>& f) {
  f.Field("isLoadingScreen", &NativeAdLoading::isLoadingScreen)
      .Field("adNativePanel", &NativeAdLoading::adNativePanel)
      .Field("adIcon", &NativeAdLoading::adIcon)
      .Field("adChoices", &NativeAdLoading::adChoices)
      .Field("adHeadline", &NativeAdLoading::adHeadline)
      .Field("adCallToAction", &NativeAdLoading::adCallToAction)
      .Field("adAdvertiser", &NativeAdLoading::adAdvertiser);
}

void NativeAdLoading::OnAwake() {
  engine::Engine::Get().Service<NativeAdLoadingSlot>().instance = this;
  if (auto* panel = adNativePanel.Get()) panel->SetActive(false);
}

void NativeAdLoading::OnStart() {
  if (!AdsManager::instance()) {
    // First look after 1 s, then every 3 s, until a request has gone out.
    InvokeRepeating(&NativeAdLoading::CheckForAdsToInitNative, 1.0f, 3.0f);
    return;
  }
  Request();
}

void NativeAdLoading::CheckForAdsToInitNative() {
  AdsManager* manager = AdsManager::instance();
  engine::Log::Info("-----CheckForAdsToInitNative-----");
  // The qualified name is needed: inside the class, the static Describe for fields hides the free
  // function.
  engine::Log::Info("---admanager---" + ::game::Describe(manager));
  engine::Log::Info(std::string("---nativu---") + (nativeAdLoaded ? "True" : "False"));
  if (!manager || nativeAdLoaded) return;
  Request();
  CancelInvoke(&NativeAdLoading::CheckForAdsToInitNative);
}

// Both callers have made sure that a manager exists, so it is used here untested.
void NativeAdLoading::Request() {
  AdsManager* manager = AdsManager::instance();
  // The manager's previous ad is only held until the answer replaces it; with the flag still down,
  // OnFrame does not draw it.
  nativeAd = manager->nativeAd;
  engine::Ref<NativeAdLoading> self(this);
  manager->RequestNativeAd([self](std::shared_ptr<platform::NativeAd> received) {
    if (NativeAdLoading* me = self.Get()) me->OnAnswer(std::move(received));
  });
}

// A failed load arrives as null. The flag goes up all the same, but OnFrame stops at the null ad
// and the panel stays hidden, while a loading screen still gets its shorter wait.
void NativeAdLoading::OnAnswer(std::shared_ptr<platform::NativeAd> received) {
  nativeAd = std::move(received);
  nativeAdLoaded = true;
  if (isLoadingScreen) StartSequence(FakeLoading());
}

void NativeAdLoading::OnFrame() {
  if (!nativeAd || !nativeAdLoaded) return;
  // Lowered first, so each answer is laid out once and not on every frame.
  nativeAdLoaded = false;
  const platform::NativeAd& ad = *nativeAd;
  if (adIcon) adIcon->texture = ad.GetIconTexture();
  if (adChoices) adChoices->texture = ad.GetAdChoicesLogoTexture();
  if (adHeadline) adHeadline->text = ad.GetHeadlineText();
  if (adAdvertiser) adAdvertiser->text = ad.GetAdvertiserText();
  if (adCallToAction) adCallToAction->text = ad.GetCallToActionText();

  auto objectOf = [](const auto& ref) -> engine::Object* { return ref ? &ref->object() : nullptr; };
  struct Registration {
    bool ok;
    const char* failure;
  };
  // Building the array makes all five registrations before anything is logged, so one failure does
  // not keep the others from running. A widget that is not set registers a null object.
  const Registration registrations[] = {
      {nativeAd->RegisterIconImageGameObject(objectOf(adIcon)), "icon not reg"},
      {nativeAd->RegisterAdChoicesLogoGameObject(objectOf(adChoices)), "adcgoice not reg"},
      {nativeAd->RegisterHeadlineTextGameObject(objectOf(adHeadline)), "headline not reg"},
      {nativeAd->RegisterCallToActionGameObject(objectOf(adCallToAction)), "call to action not reg"},
      {nativeAd->RegisterAdvertiserTextGameObject(objectOf(adAdvertiser)), "advertiser not reg"},
  };
  for (const Registration& r : registrations)
    if (!r.ok) engine::Log::Info(r.failure);
  // Shown last, with the texts and images already in place, even when a registration failed.
  if (auto* panel = adNativePanel.Get()) panel->SetActive(true);
}

engine::Sequence NativeAdLoading::FakeLoading() {
  co_await engine::WaitSeconds(nativeAd ? 3.0f : 0.1f);
  platform::LoadingScreenService::Instance().Activate();
}

}  // namespace game
