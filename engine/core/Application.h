#pragma once
// Application-level services: quitting, URLs, quality levels, pause notices, frame rate.
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

class Application {
 public:
  static void Quit();
  static bool quitRequested();
  // Opens a URL in the desktop browser (xdg-open, no shell involved); headless runs record it.
  static void OpenURL(const std::string& url);
  static const std::vector<std::string>& openedUrls();

  static int qualityLevel();
  static int qualityLevelCount();
  static const std::vector<std::string>& qualityNames();
  static void SetQualityLevel(int level);
  static void IncreaseQualityLevel();
  static void DecreaseQualityLevel();

  static int targetFrameRate();      // -1: as fast as the platform allows
  static void SetTargetFrameRate(int fps);

  static bool isHeadless();
  static bool isPaused();
  // Pauses or resumes the game: while paused the game clock stands (physics, scaled waits and
  // delayed calls stop, as at time scale 0, without touching the time scale), sound falls
  // silent, and every component hears OnApplicationPause(paused) once per change.
  static void SetPaused(bool paused);
  // The backends report the window's focus here: losing it pauses the game when
  // pauseOnFocusLoss is on; gaining it ends a pause that the loss made (not one asked for
  // otherwise). Headless runs get focus changes only when a script asks (`focus lost`).
  static void FocusChanged(bool focused);
  static void SetPauseOnFocusLoss(bool on);
  static bool pauseOnFocusLoss();
  // Raised after each pause change (the sound output listens).
  static Event<bool>& pauseChanged();
};

struct AppState {
  bool quitRequested = false;
  std::vector<std::string> openedUrls;
  std::vector<std::string> qualityNames{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  int qualityLevel = 3;
  int targetFrameRate = 60;
  bool headless = true;
  bool waitForLoads = false;  // background loads end on a fixed frame (recorded and replayed runs)
  bool paused = false;
  bool pauseOnFocusLoss = true;
  bool pausedByFocus = false;  // the pause in force came from a focus loss
  Event<bool> pauseChanged;
  bool recordUrlsOnly = true;  // headless: record, do not launch a browser
  int screenWidth = 1920, screenHeight = 1080;
};

}  // namespace engine

namespace engine {
// The drawable size in pixels of the current engine; the sdl backend follows the window,
// headless runs use 1920 x 1080 (as does a caller with no engine).
class Screen {
 public:
  static int width();
  static int height();
  static void SetSize(int w, int h);
};
}  // namespace engine
