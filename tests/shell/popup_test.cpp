// Popups: the manager's single instance per scene, creation from templates by class name,
// caching, the fixed order of a show, summoners, missing templates, and the wait popup.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/PopupManager.h"
#include "game/shell/ShellHooks.h"
#include "game/shell/WaitActionPopup.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

std::vector<std::string> g_calls;

// Records every step of a show, with the summoner as ClearCallbacks sees it.
class RecordingPopup : public BasePopup {
 public:
  using BasePopup::Display;
  void Display() override {
    g_calls.push_back("Display()");
    BasePopup::Display();
  }
  void Display(const std::string& t, const std::string& d) override {
    g_calls.push_back("Display(" + t + "," + d + ")");
    BasePopup::Display(t, d);
  }
  void Display(const std::string& t, const std::string& d, const Color& tc, const Color& dc) override {
    g_calls.push_back(tc == Color::White() && dc == Color::White() ? "Display(colours white)" : "Display(colours other)");
    BasePopup::Display(t, d, tc, dc);
  }
  void ClearCallbacks() override {
    ++rebinds;
    g_calls.push_back("ClearCallbacks(" + (Summoner ? Summoner->name() : std::string("none")) + ")");
  }
  void SetSummoner(Object* s) override {
    g_calls.push_back("SetSummoner");
    BasePopup::SetSummoner(s);
  }
  int rebinds = 0;

 protected:
  void OnShow() override { g_calls.push_back("OnShow"); }
};

// A popup class with no template anywhere.
class OrphanPopup : public BasePopup {};

class PopupTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    static std::once_flag once;
    std::call_once(once, [] {
      RegisterComponent<RecordingPopup>("RecordingPopup");
      RegisterComponent<OrphanPopup>("OrphanPopup");
      Resources::RegisterTemplate("RecordingPopup", [](Scene& s, Object* parent) {
        Object* root = s.CreateObject("RecordingPopup", parent);
        root->AddComponent<RectTransform>();
        auto* p = root->AddComponent<RecordingPopup>();
        Object* title = s.CreateObject("Title", root);
        p->Title = title->AddComponent<Text>();
        return root;  // no Description label: that text is skipped
      });
    });
    EngineTest::SetUp();
    g_calls.clear();
    canvas = MakeCanvas("Canvas");
    scene().CreateObject("Hud", canvas);
  }
  void TearDown() override {
    AdHooks::Get() = AdHooks{};
    EngineTest::TearDown();
  }
  Object* MakeCanvas(const std::string& name) {
    Object* o = scene().CreateObject(name);
    o->AddComponent<RectTransform>();
    o->AddComponent<Canvas>();
    return o;
  }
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
  manager.ShowPopup<WaitActionPopup>("Please wait", "Filling up", pump);
  WaitActionPopup* popup = manager.Cached<WaitActionPopup>();
  ASSERT_NE(popup, nullptr);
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

  manager.ShowPopup<WaitActionPopup>("Done", "Tank full");
  EXPECT_EQ(manager.Cached<WaitActionPopup>(), popup);
  EXPECT_EQ(CountOf("WaitActionPopup(Clone)"), 1u);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_EQ(popup->Title->text, "Done");
  EXPECT_EQ(popup->Description->text, "Tank full");
  EXPECT_EQ(popup->Summoner.Get(), pump) << "a show without a summoner keeps the last one";
}

TEST_F(PopupTest, EachShowRunsCallbackSummonerRebindAndDisplayInThatOrder) {
  Object* first = scene().CreateObject("First");
  Object* second = scene().CreateObject("Second");
  auto& manager = PopupManager::Instance();
  auto callback = [](RecordingPopup*) { g_calls.push_back("callback"); };
  struct Case {
    const char* label;
    std::function<void()> show;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases = {
      {"no texts", [&] { manager.ShowPopup<RecordingPopup>(true, callback); },
       {"callback", "ClearCallbacks(none)", "Display()", "OnShow"}},
      {"summoner", [&] { manager.ShowPopup<RecordingPopup>("T", "D", first, callback); },
       {"callback", "SetSummoner", "ClearCallbacks(First)", "Display(colours white)", "Display(T,D)", "OnShow"}},
      {"texts only", [&] { manager.ShowPopup<RecordingPopup>("T2", "D2", callback); },
       {"callback", "ClearCallbacks(First)", "Display(colours white)", "Display(T2,D2)", "OnShow"}},
      {"other summoner, no callback", [&] { manager.ShowPopup<RecordingPopup>("T3", "D3", second); },
       {"SetSummoner", "ClearCallbacks(Second)", "Display(colours white)", "Display(T3,D3)", "OnShow"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    g_calls.clear();
    c.show();
    EXPECT_EQ(g_calls, c.expected);
  }
  auto* popup = manager.Cached<RecordingPopup>();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->rebinds, 4) << "every show rebinds";
  EXPECT_EQ(popup->Title->text, "T3");
  EXPECT_EQ(CountOf("RecordingPopup(Clone)"), 1u);
}

TEST_F(PopupTest, TheInstanceIsFoundOrCreatedAndASecondManagerRemovesItself) {
  Object* placed = scene().CreateObject("Placed Manager");
  auto* own = placed->AddComponent<PopupManager>();
  EXPECT_EQ(&PopupManager::Instance(), own) << "the scene's own manager is found";
  EXPECT_EQ(CountOf("PopupManager"), 0u);

  Object* extra = scene().CreateObject("Extra Manager");
  extra->AddComponent<PopupManager>();
  EXPECT_FALSE(extra->IsAlive()) << "a second manager destroys its own object on awake";
  EXPECT_TRUE(placed->IsAlive());
  EXPECT_EQ(&PopupManager::Instance(), own);

  Destroy(placed);
  RunFrames(1);
  PopupManager& made = PopupManager::Instance();
  EXPECT_EQ(made.object().name(), "PopupManager") << "none left: one is created";
}

TEST_F(PopupTest, AMissingTemplateLogsTheLineAndCachesNothing) {
  auto& manager = PopupManager::Instance();
  bool ran = false;
  manager.ShowPopup<OrphanPopup>("T", "D", [&](OrphanPopup*) { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(Log::Count(LogLevel::Error, "There was no prefab at OrphanPopup!"), 1u);
  EXPECT_EQ(manager.Cached<OrphanPopup>(), nullptr);
  EXPECT_TRUE(manager.cachedPanels.empty());
  manager.HidePopup<OrphanPopup>();  // never shown: nothing happens

  manager.ShowPopup<OrphanPopup>(false, nullptr);
  EXPECT_EQ(Log::Count(LogLevel::Error, "There was no prefab at OrphanPopup!"), 2u) << "the next show tries again";
}

TEST_F(PopupTest, ASceneChangeStartsWithANewManagerAndCreatesThePopupAnew) {
  PopupManager::Instance().ShowPopup<WaitActionPopup>("A", "B");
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
  EXPECT_EQ(fresh->object().parent(), Find("GarageCanvas"));
  EXPECT_EQ(fresh->Title->text, "C");
}

TEST_F(PopupTest, WaitPopupButtonsPlayTheSummonersSoundAskForAnAdAndHide) {
  int ads = 0;
  AdHooks::Get().showInterstitial = [&] { ++ads; };
  Object* silent = scene().CreateObject("Silent");
  Object* loud = scene().CreateObject("Loud");
  auto* source = loud->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip = AudioClip::Tone("beep", 440, 1.0f);

  auto& manager = PopupManager::Instance();
  manager.ShowPopup<WaitActionPopup>("Wait", "", silent);
  auto* popup = manager.Cached<WaitActionPopup>();
  ASSERT_NE(popup, nullptr);
  Object& panel = popup->object();
  popup->PlayActionSound();  // no audio source: nothing, and no failure

  manager.ShowPopup<WaitActionPopup>("Wait", "", loud);
  ASSERT_TRUE(PressUiObject(*panel.FindChild("Window/PlayActionSound")));
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FALSE(panel.activeSelf());

  manager.ShowPopup<WaitActionPopup>("Wait", "");
  ASSERT_TRUE(PressUiObject(*panel.FindChild("Window/ActivateAds")));
  EXPECT_EQ(ads, 1);
  EXPECT_FALSE(panel.activeSelf());

  manager.ShowPopup<WaitActionPopup>("Wait", "");
  ASSERT_TRUE(PressUiObject(*panel.FindChild("Window/Hide")));
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(ads, 1);

  AdHooks::Get() = AdHooks{};
  popup->ActivateAds();  // no ad manager yet: nothing happens
}

}  // namespace
