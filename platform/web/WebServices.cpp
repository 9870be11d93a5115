/*
 * Imitates a store and a game-services account inside the running game, with panels assembled from
 * code. All state sits in one engine service, which the settings, the prompt quota and the
 * achievements share. A review goes in two steps: a request yields a ReviewInfo, and a launch
 * given that info either finishes at once or opens a panel. The panel and the caller share one
 * ReviewOperation, which the panel completes and the caller polls.
 */
#include "platform/web/WebServices.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Ui.h"

namespace platform {
namespace {

using namespace engine;

// Everything the stand-ins remember, for one engine's run (a service of the engine, so a new run
// starts from the defaults).
struct WebState {
  WebSettings settings;
  int launches = 0;
  int prompts = 0;
  std::vector<Achievement> achievements;
  WebState();
};

WebState::WebState()
    : achievements{{"first_car", "New Wheels", "Buy your first car", false},
                   {"tuned", "Tuned Up", "Buy a tuning stage", false},
                   {"full_stage", "Maxed Out", "Tune one category to its top stage", false},
                   {"painter", "Fresh Coat", "Paint a car", false},
                   {"rims", "Rolling in Style", "Fit a new wheel set", false},
                   {"daily", "Regular", "Claim a daily bonus", false},
                   {"city", "Into the City", "Drive off into the city", false}} {}

WebState& State() { return Engine::Get().Service<WebState>(); }

// ---- a few panels built in code --------------------------------------------------------------

RectTransform* Rect(Object* parent, const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
  Object* o = parent->scene().CreateObject(name, parent);
  auto* rt = o->AddComponent<RectTransform>();
  // With both anchors on one point the rectangle doesn't stretch with its parent, so sizeDelta is
  // its actual size.
  rt->anchorMin = rt->anchorMax = anchor;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return rt;
}

Text* Label(Object* parent, const std::string& name, const std::string& text, int size, Vec2 pos, Vec2 box,
            Color color = Color::White(), TextAlign align = TextAlign::MiddleCenter) {
  auto* t = Rect(parent, name, {0.5f, 0.5f}, pos, box)->object().AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->alignment = align;
  t->color = color;
  // Labels lie on top of buttons, so they must let the pointer through to what is beneath.
  t->raycastTarget = false;
  return t;
}

Button* MakeButton(Object* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, Color fill,
                   int fontSize = 40) {
  Object* o = &Rect(parent, name, {0.5f, 0.5f}, pos, size)->object();
  o->AddComponent<Image>()->color = fill;
  auto* b = o->AddComponent<Button>();
  Label(o, "Label", text, fontSize, {0, 0}, size);
  return b;
}

// A full-screen overlay canvas on top of everything, dimming what lies below and taking the
// pointer, with a centred card.
Object* Overlay(const std::string& name, Vec2 cardSize, Object** card) {
  Scene& scene = ActiveScene();
  Object* root = scene.CreateObject(name);
  root->AddComponent<RectTransform>();
  root->AddComponent<Canvas>()->sortingOrder = 1000;
  auto* dim = Rect(root, "Dim", {0, 0}, {0, 0}, {0, 0});
  // Spreading the anchors from corner to corner makes the zero size mean "as large as the canvas".
  dim->anchorMax = {1, 1};
  dim->object().AddComponent<Image>()->color = {0, 0, 0, 0.55f};
  auto* c = Rect(root, "Card", {0.5f, 0.5f}, {0, 0}, cardSize);
  c->object().AddComponent<Image>()->color = {0.97f, 0.97f, 0.98f, 1};
  *card = &c->object();
  return root;
}

// The review prompt: five stars and "Not now". Whatever ends it (an answer, a dismissal, the
// scene going away) completes the launch exactly once.
class ReviewPromptPanel : public Component {
 public:
  // Shared with the caller, so the panel can still complete it after the caller has dropped its
  // own pointer.
  std::shared_ptr<ReviewOperation> operation;
  void Answer(int stars) {
    // The first answer wins; a second click before the object is gone can't change the stars.
    if (operation && !operation->done_) {
      operation->Complete(stars);
      Log::Info(stars > 0 ? "Review prompt answered with " + std::to_string(stars) + " stars" : "Review prompt dismissed");
    }
    // The operation is completed before this, so OnDestroy finds it done and doesn't overwrite the
    // stars with 0.
    Destroy(&object());
  }
  void OnDestroy() override {
    // Covers the endings that bypass Answer, such as a scene unload, so nobody polls the operation
    // for ever.
    if (operation && !operation->done_) operation->Complete(0);
  }
};

class AchievementsPanel : public Component {
 public:
  void Close() { Destroy(&object()); }
};

// The settings' sign-in switch: mirrors the account state onto its toggle and back.
class GameServicesAccount : public Component {
 public:
  Ref<Toggle> toggle;
  void OnStart() override {
    // Set without notifying, as showing the stored state is not a sign-in and must not run the
    // toggle's listeners.
    if (toggle) toggle->SetIsOnWithoutNotify(WebSettings::Get().signedIn);
  }
  void SetSignedIn(bool on) {
    WebSettings::Get().signedIn = on;
    Log::Info(on ? "Signed in to game services" : "Signed out of game services");
  }
  static void Describe(Fields<GameServicesAccount>& f) {
    f.Field("toggle", &GameServicesAccount::toggle).Operation("SetSignedIn", &GameServicesAccount::SetSignedIn);
  }
};

}  // namespace

WebSettings& WebSettings::Get() { return State().settings; }

// Launches leave readyAfterFrame_ at 0 and finish through done_ alone. A request made in frame 120
// reports done from frame 121 on.
bool ReviewOperation::isDone() const {
  if (done_) return true;
  return readyAfterFrame_ != 0 && Time::frameCount() > readyAfterFrame_;
}

std::shared_ptr<ReviewOperation> ReviewManager::RequestReviewFlow() {
  auto op = std::make_shared<ReviewOperation>();
  op->readyAfterFrame_ = Time::frameCount();
  // The outcome is settled here, but isDone() holds it back until a later frame, as with a real
  // asynchronous call. On an error result_ stays null, and launching with that null shows no
  // prompt.
  if (!State().settings.storeReachable) {
    op->error_ = ReviewErrorCode::StoreUnreachable;
  } else {
    op->result_ = std::make_shared<ReviewInfo>();
    op->result_->requestedAtFrame = static_cast<long long>(Time::frameCount());
  }
  return op;
}

std::shared_ptr<ReviewOperation> ReviewManager::LaunchReviewFlow(const std::shared_ptr<ReviewInfo>& info) {
  auto op = std::make_shared<ReviewOperation>();
  WebState& s = State();
  // Every launch counts, even one without info or past the quota.
  ++s.launches;
  // With the defaults (one prompt, from launch 2) the first launch fails 1 >= 2, the second shows
  // the prompt, and the third fails 1 < 1.
  bool show = info && s.prompts < s.settings.reviewPromptsPerRun && s.launches >= s.settings.promptFromLaunch;
  if (!show) {
    // The caller sees a finished operation with 0 stars; promptShown() tells this apart from a
    // dismissal.
    op->done_ = true;
    return op;
  }
  ++s.prompts;
  op->shown_ = true;
  Object* card = nullptr;
  Object* root = Overlay("ReviewPrompt", {900, 420}, &card);
  auto* panel = root->AddComponent<ReviewPromptPanel>();
  panel->operation = op;
  Label(card, "Title", "Enjoying Drive?", 56, {0, 140}, {860, 80}, {0.1f, 0.1f, 0.12f, 1});
  Label(card, "Description", "Tap a star to rate it on the store.", 34, {0, 70}, {860, 60}, {0.3f, 0.3f, 0.34f, 1});
  // The button listeners hold this reference and test it, so a click that arrives after the panel
  // is destroyed does nothing.
  Ref<ReviewPromptPanel> self(panel);
  // The stars are the UI's star picture where the game registers one ("ui/Star").
  auto starPicture = Resources::Load<Sprite>("ui/Star");
  // Stars stand 120 apart around the card's centre, at x = -240, -120, 0, 120 and 240. Each
  // listener copies its own i, which is the rating it gives.
  for (int i = 1; i <= 5; ++i) {
    Button* star = MakeButton(card, "Star " + std::to_string(i), starPicture ? "" : "*", {float(-240 + (i - 1) * 120), -30},
                              {100, 100}, {1.0f, 0.76f, 0.15f, 1}, 72);
    if (starPicture) star->object().GetComponent<Image>()->sprite = starPicture;
    star->onClick.AddListener([self, i] {
      if (self) self->Answer(i);
    });
  }
  Button* later = MakeButton(card, "Not now", "Not now", {0, -150}, {320, 80}, {0.85f, 0.86f, 0.9f, 1}, 36);
  // MakeButton labels are white, which would hardly show on this pale fill.
  later->object().GetComponentInChildren<Text>()->color = {0.15f, 0.15f, 0.2f, 1};
  later->onClick.AddListener([self] {
    if (self) self->Answer(0);
  });
  Log::Info("Review prompt shown");
  return op;
}

int ReviewManager::launches() { return State().launches; }
int ReviewManager::promptsShown() { return State().prompts; }

std::vector<Achievement>& Achievements::List() { return State().achievements; }

// Unlocking again is harmless: it still returns true, but only the first time is logged.
bool Achievements::Unlock(const std::string& id) {
  for (auto& a : List())
    if (a.id == id) {
      if (!a.unlocked) Log::Info("Achievement unlocked: " + a.title);
      a.unlocked = true;
      return true;
    }
  Log::Error("Unknown achievement '" + id + "'");
  return false;
}

Object* Achievements::ShowAchievementsUI() {
  if (!WebSettings::Get().signedIn) return nullptr;
  const auto& list = List();
  Object* card = nullptr;
  // Each achievement adds 110 to the card's height: the seven built-in ones give 200 + 770 = 970.
  Object* root = Overlay("AchievementsScreen", {1100, float(200 + 110 * list.size())}, &card);
  auto* panel = root->AddComponent<AchievementsPanel>();
  // Positions count from the card's centre. For seven rows top is 405, the title sits at 415, the
  // rows run from 315 down to -345, and the close button at -445 just reaches the lower edge at
  // -485.
  float top = 55.0f * float(list.size()) + 20;
  Label(card, "Title", "Achievements", 60, {0, top + 10}, {1000, 80}, {0.1f, 0.1f, 0.12f, 1});
  for (size_t i = 0; i < list.size(); ++i) {
    // Rows copy the state as it is now; an achievement unlocked while the screen is open shows
    // only when it is opened again.
    const Achievement& a = list[i];
    Object* row = &Rect(card, a.id, {0.5f, 0.5f}, {0, top - 90 - 110.0f * float(i)}, {1000, 96})->object();
    row->AddComponent<Image>()->color = a.unlocked ? Color(0.85f, 0.95f, 0.86f, 1) : Color(0.9f, 0.9f, 0.92f, 1);
    Label(row, "Title", a.title, 38, {-120, 18}, {700, 50}, {0.1f, 0.1f, 0.12f, 1}, TextAlign::MiddleLeft);
    Label(row, "Description", a.description, 28, {-120, -22}, {700, 40}, {0.35f, 0.35f, 0.4f, 1}, TextAlign::MiddleLeft);
    Label(row, "State", a.unlocked ? "Unlocked" : "Locked", 32, {380, 0}, {220, 60},
          a.unlocked ? Color(0.1f, 0.55f, 0.2f, 1) : Color(0.5f, 0.5f, 0.55f, 1));
  }
  Ref<AchievementsPanel> self(panel);
  MakeButton(card, "Close", "Close", {0, -top - 40}, {300, 80}, {0.2f, 0.45f, 0.9f, 1}, 36)->onClick.AddListener([self] {
    if (self) self->Close();
  });
  return root;
}

// The two panel components are added directly from code and are not registered here.
void RegisterWebComponents() { RegisterComponent<GameServicesAccount>("GameServicesAccount"); }

}  // namespace platform
