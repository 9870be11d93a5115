// Popups: the manager's single instance per scene, creation from templates by class name,
// caching, what each show puts on screen (texts, colours, the buttons' summoner and the
// caller's callback), missing templates, and the wait popup's buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/PopupManager.h"
#include "game/shell/ShellHooks.h"
#include "game/shell/WaitActionPopup.h"
#include "tests/support/TestSupport.h"

using namespace engine;
using namespace game;

namespace {

// An offer panel made the way the game's popups are: ClearCallbacks drops its button's
// listeners and binds a fresh one that acts on the summoner and the price as they stand.
class OfferPopup : public BasePopup {
 public:
  // The template sets this before any show; ClearCallbacks uses it without a null check, so a
  // template that omits it would crash.
  Ref<Button> go;
  std::string price = "free";      // set by callers through the show's callback
  std::vector<std::string> taken;  // what each press of "Go" acted on
  std::vector<std::string> shown;  // the title each show presented, seen from OnShow

  // Old listeners go first, otherwise a second show would leave two bindings and one press would
  // add two entries to taken. Summoner and price are copied at binding time, so a later change to
  // either reaches the button only when this runs again.
  void ClearCallbacks() override {
    go->onClick.RemoveAllListeners();
    Ref<Object> summoner = Summoner;
    std::string p = price;
    // The summoner is held as a Ref, which reads as null once its object is gone, so the press
    // then records "nobody" instead of touching a dead object. With summoner First and price 500
    // the entry is "First 500".
    go->onClick.AddListener([this, summoner, p] { taken.push_back((summoner ? summoner->name() : "nobody") + " " + p); });
  }

 protected:
  // Writes "(hidden)" when the hook runs before the panel is active or has a title, so a show that
  // calls it too early fails the comparison with shown.back().
  void OnShow() override { shown.push_back(object().activeSelf() && Title ? Title->text : "(hidden)"); }
};

// A popup class with no template anywhere.
class OrphanPopup : public BasePopup {};

// Gives the tests a scene with one canvas and two extra popup classes, of which only OfferPopup
// has a template. Tests reach popups through the manager, so creation and caching are exercised
// along with the popup itself.
class PopupTest : public testsupport::GameTest {
 protected:
  void Register() override {
    GameTest::Register();
    RegisterComponent<OfferPopup>("OfferPopup");
    RegisterComponent<OrphanPopup>("OrphanPopup");
    // The template is registered under the class name, the same name the show looks up; the panel
    // then appears in the scene as "OfferPopup(Clone)".
    Resources::RegisterTemplate("OfferPopup", [](Scene& s, Object* parent) {
      Object* root = s.CreateObject("OfferPopup", parent);
      root->AddComponent<RectTransform>();
      auto* p = root->AddComponent<OfferPopup>();
      Object* title = s.CreateObject("Title", root);
      title->AddComponent<RectTransform>();
      p->Title = title->AddComponent<Text>();
      // The title as built, before any show has set one; the first callback in the table test sees
      // exactly this "Offer".
      p->Title->text = "Offer";
      Object* go = s.CreateObject("Go", root);
      go->AddComponent<RectTransform>();
      go->AddComponent<Image>();
      p->go = go->AddComponent<Button>();
      return root;  // no Description label: that text is skipped
    });
  }
  // The Hud child takes sibling index 0, so a popup placed last under the canvas has index 1.
  // Without it, first and last place would be the same and the ordering check would prove nothing.
  void SetUp() override {
    GameTest::SetUp();
    canvas = MakeCanvas("Canvas");
    scene().CreateObject("Hud", canvas);
  }
  Object* MakeCanvas(const std::string& name) {
    Object* o = scene().CreateObject(name);
    o->AddComponent<RectTransform>();
    o->AddComponent<Canvas>();
    return o;
  }
  // Matches the exact name and skips destroyed objects that may still be listed, so a result of 1
  // means one living panel.
  size_t CountOf(const std::string& name) {
    size_t n = 0;
    for (auto& o : scene().objects())
      if (o->IsAlive() && o->name() == name) ++n;
    return n;
  }
  Object* canvas = nullptr;
};

TEST_F(PopupTest, TwoShowsMakeOnePanelOnTopOfTheCanvasWithTheNewTexts) {
  Object* pump = scene().CreateObject("Pump");
  auto& manager = PopupManager::Instance();
  // The first show has to build the panel, since nothing is cached yet; the later show in this
  // test must reuse it.
  manager.ShowPopup<WaitActionPopup>("Please wait", "Filling up", pump);
  WaitActionPopup* popup = manager.Cached<WaitActionPopup>();
  ASSERT_NE(popup, nullptr);
  // This reference is used again after the hide and the second show, which works only because
  // hiding deactivates the panel and does not destroy it.
  Object& panel = popup->object();
  EXPECT_EQ(panel.name(), "WaitActionPopup(Clone)");
  EXPECT_EQ(panel.parent(), canvas);
  EXPECT_EQ(panel.SiblingIndex(), 1) << "drawn above the canvas's other children";
  EXPECT_TRUE(panel.activeInHierarchy());
  EXPECT_EQ(popup->Title->text, "Please wait");
  EXPECT_EQ(popup->Description->text, "Filling up");
  EXPECT_EQ(popup->Summoner.Get(), pump);

  manager.HidePopup<WaitActionPopup>();
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(manager.Cached<WaitActionPopup>(), popup) << "hiding keeps the panel";

  // This overload passes no summoner. Both texts differ from the first show's, so stale labels
  // would be noticed.
  manager.ShowPopup<WaitActionPopup>("Done", "Tank full");
  EXPECT_EQ(manager.Cached<WaitActionPopup>(), popup);
  EXPECT_EQ(CountOf("WaitActionPopup(Clone)"), 1u);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_EQ(popup->Title->text, "Done");
  EXPECT_EQ(popup->Description->text, "Tank full");
  EXPECT_EQ(popup->Summoner.Get(), pump) << "a show without a summoner keeps the last one";
}

TEST_F(PopupTest, EachShowPresentsItsTextsAndButtonsThatActOnItsSummonerAndCallback) {
  Object* first = scene().CreateObject("First");
  Object* second = scene().CreateObject("Second");
  auto& manager = PopupManager::Instance();
  // The callback runs before the show: it sees the popup as the last show left it, and what it
  // sets is what this show's buttons act on.
  std::vector<std::string> seenByCallback;
  // Builds a show callback that notes the current title and then sets the price. The price pointer
  // is captured by copy because the parameter is gone when pricedAt returns, while seenByCallback
  // is captured by reference and outlives the calls.
  auto pricedAt = [&](const char* price) {
    return std::function<void(OfferPopup*)>([&, price](OfferPopup* p) {
      seenByCallback.push_back(p->Title->text);
      p->price = price;
    });
  };
  struct Case {
    const char* label;
    std::function<void()> show;
    const char* title;     // on screen after the show
    const char* pressGo;   // what the button then acts on
    const char* callback;  // the title the callback saw; null: no callback
  };
  // The rows form a chain and cannot be reordered: each expects what the one before left behind.
  // Refuel has no summoner and keeps First, Park has no callback and keeps the price 60, and the
  // last row has no texts and keeps the title Park.
  std::vector<Case> cases = {
      {"texts and summoner", [&] { manager.ShowPopup<OfferPopup>("Teleport", "To the docks", first, pricedAt("500")); },
       "Teleport", "First 500", "Offer"},
      {"texts only: the summoner stays", [&] { manager.ShowPopup<OfferPopup>("Refuel", "Full tank", pricedAt("60")); },
       "Refuel", "First 60", "Teleport"},
      {"another summoner, no callback", [&] { manager.ShowPopup<OfferPopup>("Park", "Level 2", second); },
       "Park", "Second 60", nullptr},
      {"no texts: the last ones stay", [&] { manager.ShowPopup<OfferPopup>(true, pricedAt("0")); },
       "Park", "Second 0", "Park"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from a hidden panel, so finding it active afterwards is the work of this
    // show. In the first case there is no panel yet and the call does nothing.
    manager.HidePopup<OfferPopup>();
    seenByCallback.clear();
    c.show();
    auto* popup = manager.Cached<OfferPopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->object().activeInHierarchy());
    EXPECT_EQ(popup->Title->text, c.title);
    EXPECT_EQ(popup->shown.back(), c.title) << "the show is complete when the popup's own hook runs";
    // A row with a null callback expects an empty list; the others expect one entry, which also
    // proves the callback ran exactly once.
    EXPECT_EQ(seenByCallback, c.callback ? std::vector<std::string>{c.callback} : std::vector<std::string>{});
    // Presses of earlier cases are dropped, so the list compared below holds only what this one
    // press added.
    popup->taken.clear();
    ASSERT_TRUE(PressUiObject(popup->go->object()));
    EXPECT_EQ(popup->taken, std::vector<std::string>{c.pressGo}) << "one fresh binding a show, none left from before";
  }
  EXPECT_EQ(CountOf("OfferPopup(Clone)"), 1u);
}

TEST_F(PopupTest, ShowsKeepTheTemplatesTextColours) {
  auto& manager = PopupManager::Instance();
  manager.ShowPopup<WaitActionPopup>("Please wait", "Filling up");
  auto* popup = manager.Cached<WaitActionPopup>();
  ASSERT_NE(popup, nullptr);
  // The shows pass white for both texts; the designer's colours are what the player sees.
  EXPECT_EQ(popup->Title->color, Color(1, 1, 1, 1));
  // The title is white in the template too, so it could not reveal an overwritten colour. The
  // description can: its red, for example, is 0xD8 / 255, about 0.85, and a show that applied the
  // passed white would turn it into 1.
  EXPECT_EQ(popup->Description->color, Color(0xD8 / 255.0f, 0xDE / 255.0f, 0xE9 / 255.0f, 1));
  EXPECT_EQ(popup->Description->text, "Filling up");
}

TEST_F(PopupTest, TheInstanceIsFoundOrCreatedAndASecondManagerRemovesItself) {
  Object* placed = scene().CreateObject("Placed Manager");
  auto* own = placed->AddComponent<PopupManager>();
  EXPECT_EQ(&PopupManager::Instance(), own) << "the scene's own manager is found";
  // A manager made on demand is named "PopupManager", so a count of zero shows that Instance found
  // the placed one and made no other.
  EXPECT_EQ(CountOf("PopupManager"), 0u);

  Object* extra = scene().CreateObject("Extra Manager");
  // The component wakes inside AddComponent, so the object is already dead on the next line
  // without a frame being run.
  extra->AddComponent<PopupManager>();
  EXPECT_FALSE(extra->IsAlive()) << "a second manager destroys its own object on awake";
  EXPECT_TRUE(placed->IsAlive());
  EXPECT_EQ(&PopupManager::Instance(), own);

  Destroy(placed);
  // One frame passes after the destroy, so the next Instance call looks at a scene from which the
  // old manager has gone.
  RunFrames(1);
  PopupManager& made = PopupManager::Instance();
  EXPECT_EQ(made.object().name(), "PopupManager") << "none left: one is created";
}

TEST_F(PopupTest, AMissingTemplateLogsTheLineAndCachesNothing) {
  auto& manager = PopupManager::Instance();
  bool ran = false;
  // With no template there is no popup to hand to the callback, so it must not run at all.
  manager.ShowPopup<OrphanPopup>("T", "D", [&](OrphanPopup*) { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(Log::Count(LogLevel::Error, "There was no prefab at OrphanPopup!"), 1u);
  EXPECT_EQ(manager.Cached<OrphanPopup>(), nullptr);
  EXPECT_TRUE(manager.cachedPanels.empty());
  manager.HidePopup<OrphanPopup>();  // never shown: nothing happens

  // The overload without texts ends in the same lookup. The count rising from 1 to 2 shows that a
  // failed lookup is not remembered.
  manager.ShowPopup<OrphanPopup>(false, nullptr);
  EXPECT_EQ(Log::Count(LogLevel::Error, "There was no prefab at OrphanPopup!"), 2u) << "the next show tries again";
}

TEST_F(PopupTest, ASceneChangeStartsWithANewManagerAndCreatesThePopupAnew) {
  PopupManager::Instance().ShowPopup<WaitActionPopup>("A", "B");
  // Refs are used here because they turn null when their object dies; raw pointers would dangle
  // after the scene change and could not be tested.
  Ref<WaitActionPopup> old = PopupManager::Instance().Cached<WaitActionPopup>();
  Ref<PopupManager> oldManager = &PopupManager::Instance();
  ASSERT_TRUE(old);

  SceneManager::LoadScene("Garage");
  RunFrames(1);
  EXPECT_FALSE(old) << "the popup died with its scene";
  auto& manager = PopupManager::Instance();
  EXPECT_FALSE(oldManager);
  EXPECT_EQ(manager.Cached<WaitActionPopup>(), nullptr);
  manager.ShowPopup<WaitActionPopup>("C", "D");
  auto* fresh = manager.Cached<WaitActionPopup>();
  ASSERT_NE(fresh, nullptr);
  // The new panel hangs under the canvas of the loaded scene, so the parent must be looked up at
  // creation and not kept from the earlier scene.
  EXPECT_EQ(fresh->object().parent(), Find("GarageCanvas"));
  EXPECT_EQ(fresh->Title->text, "C");
}

TEST_F(PopupTest, WaitPopupButtonsPlayTheSummonersSoundAskForAnAdAndHide) {
  int ads = 0;
  AdHooks::Get().instanceExists = [] { return true; };
  AdHooks::Get().showInterstitial = [&] { ++ads; };
  Object* silent = scene().CreateObject("Silent");
  Object* loud = scene().CreateObject("Loud");
  auto* source = loud->AddComponent<AudioSource>();
  // With autoplay off, a playing source can only be the result of the button press. The clip lasts
  // one second, so it is still sounding when isPlaying is read straight after the press.
  source->playOnAwake = false;
  source->clip = AudioClip::Tone("beep", 440, 1.0f);

  auto& manager = PopupManager::Instance();
  manager.ShowPopup<WaitActionPopup>("Wait", "", silent);
  auto* popup = manager.Cached<WaitActionPopup>();
  ASSERT_NE(popup, nullptr);
  Object& panel = popup->object();
  popup->PlayActionSound();  // no audio source: nothing, and no failure

  // Showing again with another summoner moves the sound to that object: the same panel was silent
  // a moment ago and must now play Loud's source.
  manager.ShowPopup<WaitActionPopup>("Wait", "", loud);
  ASSERT_TRUE(PressUiObject(*panel.FindChild("Window/PlayActionSound")));
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FALSE(panel.activeSelf());

  // The previous press hid the panel, so it has to be shown again before the next button can be
  // pressed.
  manager.ShowPopup<WaitActionPopup>("Wait", "");
  ASSERT_TRUE(PressUiObject(*panel.FindChild("Window/ActivateAds")));
  EXPECT_EQ(ads, 1);
  EXPECT_FALSE(panel.activeSelf());

  manager.ShowPopup<WaitActionPopup>("Wait", "");
  ASSERT_TRUE(PressUiObject(*panel.FindChild("Window/Hide")));
  EXPECT_FALSE(panel.activeSelf());
  // Still one after the last press: the Hide button closes the panel without asking for another
  // advert.
  EXPECT_EQ(ads, 1);
}

TEST_F(PopupTest, ActivateAdsAsksTheAdManagerForOneInterstitialAndDoesNothingElse) {
  struct Case {
    const char* label;
    bool installed;  // the ad manager installed its hooks
    bool instance;   // its single instance is alive
    int interstitials;
  };
  for (Case c : {Case{"ad manager present", true, true, 1}, Case{"its instance gone", true, false, 0},
                 Case{"no ad manager", false, false, 0}}) {
    SCOPED_TRACE(c.label);
    int asked = 0;
    // The hooks are global, so each case starts from empty ones; otherwise the last case would
    // still find those installed by the case before it.
    AdHooks::Get() = AdHooks{};
    if (c.installed) {
      // The hook refers to the loop's own copy of the case, which stays valid for this pass; the
      // next pass clears the hooks before anything calls them.
      AdHooks::Get().instanceExists = [&c] { return c.instance; };
      AdHooks::Get().showInterstitial = [&] { ++asked; };
    }
    auto& manager = PopupManager::Instance();
    manager.ShowPopup<WaitActionPopup>("Wait", "Loading the ad");
    auto* popup = manager.Cached<WaitActionPopup>();
    ASSERT_NE(popup, nullptr);
    Log::ClearCapture();
    popup->ActivateAds();
    EXPECT_EQ(asked, c.interstitials);
    // Hiding is the template's business: the call itself leaves the panel as it was.
    EXPECT_TRUE(popup->object().activeSelf());
    EXPECT_EQ(popup->Title->text, "Wait");
    EXPECT_EQ(SceneManager::activeName(), "Test");
    EXPECT_EQ(Log::Count(LogLevel::Error, ""), 0u);
  }
}

}  // namespace
