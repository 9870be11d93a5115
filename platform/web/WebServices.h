#pragma once
// Stand-ins for the store and game-services calls the garage makes: the store's in-app review
// prompt and the platform's achievements screen, with the game-services account state in the
// settings. Each shows a real panel on top of the active scene that the player answers or
// closes; the store decides, by its own quota, whether a review prompt appears at all.
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Object;
}

namespace platform {

// Settings of the stand-ins, one set for the run (a new engine starts them afresh).
struct WebSettings {
  bool signedIn = false;        // the game-services user is signed in
  bool storeReachable = true;   // false: review requests fail with an error
  // The store shows its review prompt at most this many times a run, and only from the
  // promptFromLaunch-th launch of the flow on (1 = the first), as real stores ration it.
  int reviewPromptsPerRun = 1;
  int promptFromLaunch = 2;

  static WebSettings& Get();
};

// ---- review prompt -------------------------------------------------------------------------

enum class ReviewErrorCode { NoError = 0, StoreUnreachable = 1 };

// What a successful request hands back; launching the flow needs it.
struct ReviewInfo {
  long long requestedAtFrame = 0;
};

// A pending store call. It completes on a frame after the one that made it (requests) or when
// the player answers or dismisses the prompt (launches).
class ReviewOperation {
 public:
  bool isDone() const;
  ReviewErrorCode error() const { return error_; }
  std::shared_ptr<ReviewInfo> result() const { return result_; }
  // Launches only: the stars the player gave, 0 when dismissed or not shown.
  int stars() const { return stars_; }
  bool promptShown() const { return shown_; }

  // Internal: set by the manager and the prompt panel.
  void Complete(int stars) { stars_ = stars, done_ = true; }
  unsigned long long readyAfterFrame_ = 0;
  bool done_ = false;
  bool shown_ = false;
  int stars_ = 0;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
  std::shared_ptr<ReviewInfo> result_;
};

class ReviewManager {
 public:
  // Asks the store for a review flow.
  std::shared_ptr<ReviewOperation> RequestReviewFlow();
  // Launches the flow: the store may show its prompt on top of the active scene; the operation
  // completes when the player rates or dismisses it, or at once when the store shows nothing.
  std::shared_ptr<ReviewOperation> LaunchReviewFlow(const std::shared_ptr<ReviewInfo>& info);

  // How many launches and prompts this run has seen (the store's quota).
  static int launches();
  static int promptsShown();
};

// ---- achievements --------------------------------------------------------------------------

struct Achievement {
  std::string id, title, description;
  bool unlocked = false;
};

class Achievements {
 public:
  // The achievements of the game with their state for this account.
  static std::vector<Achievement>& List();
  static bool Unlock(const std::string& id);  // false for an unknown id
  // Shows the achievements screen on top of the active scene; it needs a signed-in user and
  // returns the screen's root object, or null (and shows nothing) when nobody is signed in.
  static engine::Object* ShowAchievementsUI();
};

// Registers the stand-ins' components (the sign-in switch of the settings).
void RegisterWebComponents();

}  // namespace platform
