/*
 * Runs a lap race between the player and one AI car. Checkpoints report hits to the race manager,
 * which counts laps and times them, while its frame update advances the clocks and ranks the two
 * cars. The player reaching checkpoint 0 with the full number of laps stops the clock and starts
 * the finish sequence, which works out the prize, stores records and opens the result panel.
 * Leaving goes through the loading screen.
 */
#include "game/events/LapRace.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "game/events/RaceClock.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/Wallet.h"
#include "game/shell/SceneNames.h"
#include "platform/loading/LoadingScreenService.h"

namespace game {

namespace {

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (label) label->text = text;
}

void Show(const engine::Ref<engine::Object>& o, bool on) {
  if (o) o->SetActive(on);
}

// Relies on the scene object being named "RaceManager". If it is missing, the empty reference
// makes the checkpoints ignore hits.
engine::Ref<RaceManager> FindRaceManager() {
  engine::Object* o = engine::SceneManager::active().Find("RaceManager");
  return engine::Ref<RaceManager>(o ? o->GetComponent<RaceManager>() : nullptr);
}

}  // namespace

// "raceagain" is a keyword for reloading the active scene; other values are taken as scene names.
void LeaveRace(std::string map) {
  if (map == "raceagain") map = engine::SceneManager::activeName();
  platform::LoadingScreenService::Instance().Load(map, false, scenes::kLoadScreen);
}

void StepGraphics(bool up) {
  if (up)
    engine::Application::IncreaseQualityLevel();
  else
    engine::Application::DecreaseQualityLevel();
}

// ---- CheckPointScript ---------------------------------------------------------------------

void CheckPointScript::Describe(engine::Fields<CheckPointScript>& f) {
  f.Field("id", &CheckPointScript::id)
      .Field("hit", &CheckPointScript::hit)
      .Field("rm", &CheckPointScript::rm)
      .Operation("SetHitFalse", &CheckPointScript::SetHitFalse);
}

void CheckPointScript::OnStart() { rm = FindRaceManager(); }

void CheckPointScript::OnTriggerEnter(engine::Collider& other) {
  if (!rm) return;
  // The opponent is known by its collider's name, and other colliders count as the player. AI hits
  // skip the hit flag, which belongs to the player's lap.
  if (other.object().name() == "ColliderAI") {
    rm->AIHit(id);
  } else if (!hit) {
    // Set before the call, because the hit that completes a lap clears the flags inside
    // HitCheckPoint. Set afterwards, this checkpoint would stay blocked for the next lap.
    hit = true;
    rm->HitCheckPoint(id);
  }
}

// ---- RaceManager --------------------------------------------------------------------------

void RaceManager::Describe(engine::Fields<RaceManager>& f) {
  f.Field("checkPoints", &RaceManager::checkPoints)
      .Field("maxLaps", &RaceManager::maxLaps)
      .Field("positionText", &RaceManager::positionText)
      .Field("lapsText", &RaceManager::lapsText)
      .Field("lapTimeText", &RaceManager::lapTimeText)
      .Field("bestLapText", &RaceManager::bestLapText)
      .Field("raceTimeText", &RaceManager::raceTimeText)
      .Field("endRacePanel", &RaceManager::endRacePanel)
      .Field("best_lap_record_icon", &RaceManager::best_lap_record_icon)
      .Field("best_time_record_icon", &RaceManager::best_time_record_icon)
      .Field("positionTextEnd", &RaceManager::positionTextEnd)
      .Field("bestLapEndText", &RaceManager::bestLapEndText)
      .Field("raceTimeEndText", &RaceManager::raceTimeEndText)
      .Field("endRaceCamera", &RaceManager::endRaceCamera)
      .Field("chaseCamera", &RaceManager::chaseCamera)
      .Field("AICar", &RaceManager::AICar)
      .Field("lb", &RaceManager::lb)
      .Field("position_money", &RaceManager::position_money)
      .Field("best_lap_money", &RaceManager::best_lap_money)
      .Field("best_race_money", &RaceManager::best_race_money)
      .Field("total_money", &RaceManager::total_money)
      .Field("doubleRewards", &RaceManager::doubleRewards)
      .Field("money", &RaceManager::money)
      .Field("isCount", &RaceManager::isCount)
      .Field("timer", &RaceManager::timer)
      .Field("bestLap", &RaceManager::bestLap)
      .Field("allTime", &RaceManager::allTime)
      .Field("correctLap", &RaceManager::correctLap)
      .Field("hitedCheckPoints", &RaceManager::hitedCheckPoints)
      .Field("position", &RaceManager::position)
      .Field("lap", &RaceManager::lap)
      .Field("AICheckpoint", &RaceManager::AICheckpoint)
      .Field("AILap", &RaceManager::AILap)
      .Field("currentCheckpoint", &RaceManager::currentCheckpoint)
      .ReadOnly("state", &RaceManager::state)
      .Operation("HitCheckPoint", &RaceManager::HitCheckPoint)
      .Operation("AIHit", &RaceManager::AIHit)
      .Operation("LoadScene", &RaceManager::LoadScene)
      .Operation("InterstitialClosed", &RaceManager::InterstitialClosed)
      .Operation("ToggleGraphics", &RaceManager::ToggleGraphics)
      .Operation("CompleteMethod", &RaceManager::CompleteMethod)
      .Operation("ShowRewardedVideo", &RaceManager::ShowRewardedVideo);
}

std::string RaceManager::state() const {
  // Tested from the latest stage back, since finished_ stays set once the results are shown.
  if (results_) return "results";
  if (finished_) return "finished";
  return isCount ? "running" : "waiting";
}

// The volume is static and the finish sequence mutes it, so without this the next race would start
// silent.
void RaceManager::OnStart() { engine::AudioListener::volume = 1.0f; }

void RaceManager::OnFrame() {
  if (isCount) {
    timer += engine::Time::deltaTime();
    allTime += engine::Time::deltaTime();
    SetText(lapTimeText, "Lap Time: " + ClockText(timer));
    SetText(raceTimeText, "Race Time: " + ClockText(allTime));
  }
  // Ranking runs even while the clock stands still, so the position text is also filled before the
  // start.
  PositionRule();
}

// Compares laps first, then the last checkpoint, then distance. An AI on lap 2 leads a player on
// lap 1 whatever their checkpoints are.
void RaceManager::PositionRule() {
  int result;
  if (AILap > lap) {
    result = 2;
  } else if (AILap < lap) {
    result = 1;
  } else if (AICheckpoint > currentCheckpoint) {
    result = 2;
  } else if (AICheckpoint < currentCheckpoint) {
    result = 1;
  } else {
    result = 1;
    // The checkpoint both passed last decides: whoever is nearer to it is behind the other.
    CheckPointScript* c = currentCheckpoint >= 0 && size_t(currentCheckpoint) < checkPoints.size()
                              ? checkPoints[size_t(currentCheckpoint)].Get()
                              : nullptr;
    // The chase camera stands in for the player's position. With the AI 40 past the checkpoint and
    // the player 25, the player is second. If a reference is missing, the player keeps first
    // place.
    if (c && AICar && chaseCamera) {
      engine::Vec3 at = c->object().transform().position();
      float ai = glm::distance(at, AICar->transform().position());
      float player = glm::distance(at, chaseCamera->transform().position());
      if (ai > player) result = 2;
    }
  }
  position = result;
  SetText(positionText, result == 1 ? "Position: 1 / 2" : "Position: 2 / 2");
}

// Checkpoint 0 is the start and finish line: it starts the clock, closes the lap time and tests
// for the end. The lap number itself rises further down, when as many hits as there are
// checkpoints have come in. With six checkpoints and maxLaps 3, the race ends on the first hit of
// checkpoint 0 after 18 hits.
void RaceManager::HitCheckPoint(int32_t hit) {
  currentCheckpoint = hit;
  hitedCheckPoints += 1;
  if (hit == 0) {
    isCount = true;
    // At lap 0 no lap has been completed yet, so the first crossing sets no best time. The timer
    // must be compared before it is zeroed below.
    if (lap != 0 && timer < bestLap) {
      bestLap = timer;
      SetText(bestLapText, "Best Time: " + ClockText(bestLap));
    }
    timer = 0;
    SetText(lapsText, "Laps: " + std::to_string(lap) + " / " + std::to_string(maxLaps));
    if (lap == maxLaps) {
      isCount = false;
      // The race pays once, however its counters are driven afterwards.
      if (!finished_) {
        finished_ = true;
        Show(chaseCamera, false);
        Show(endRaceCamera, true);
        StartSequence(Finish());
      }
    }
  }
  // Hits are counted without looking at their ids; the hit flags are what keep a checkpoint from
  // counting twice in a lap.
  if (size_t(hitedCheckPoints) == checkPoints.size()) {
    hitedCheckPoints = 0;
    lap += 1;
    for (auto& c : checkPoints)
      if (c) c->SetHitFalse();
  }
}

void RaceManager::AIHit(int32_t id) {
  // The AI's lap counts on passing 0 directly after checkpoint 5, so the track's last checkpoint
  // must have the id 5.
  if (id == 0 && AICheckpoint == 5) AILap += 1;
  AICheckpoint = id;
}

// Adds three prizes to money, then pays the sum into the wallet once. Starting from zero, the sum
// lies between 1000 and 2000.
engine::Sequence RaceManager::Finish() {
  engine::AudioListener::volume = 0.0f;
  co_await engine::WaitSeconds(1);
  SetText(bestLapEndText, ClockText(bestLap));
  // Whole minutes and seconds within the minute, as the clock text shows them.
  auto minutes = [](float t) { return std::floor(double(t) / 60.0); };
  auto secondsIn = [](float t) { return std::fmod(double(t), 60.0); };
  // Holds for laps up to and including 30 seconds: 30.0 earns 500 and 30.5 earns 250.
  bool fastLap = minutes(bestLap) == 0 && secondsIn(bestLap) <= 30;
  money += fastLap ? 500 : 250;
  SetText(best_lap_money, fastLap ? "500" : "250");
  SetText(raceTimeEndText, ClockText(allTime));
  bool fastRace = minutes(allTime) <= 1 && secondsIn(allTime) <= 20;
  money += fastRace ? 500 : 250;
  SetText(best_race_money, fastRace ? "500" : "250");
  int32_t storedLap = ProfileStore::ReadInt(keys::kWinterBestLap);
  // A stored 0 means no record yet. Records are kept in whole seconds, so a lap of 41.6 is saved
  // as 42.
  if (storedLap == 0 || bestLap < float(storedLap)) {
    Show(best_lap_record_icon, true);
    ProfileStore::WriteInt(keys::kWinterBestLap, int32_t(std::nearbyint(bestLap)));
  }
  int32_t storedTime = ProfileStore::ReadInt(keys::kWinterBestTime);
  if (storedTime == 0 || allTime < float(storedTime)) {
    Show(best_time_record_icon, true);
    ProfileStore::WriteInt(keys::kWinterBestTime, int32_t(std::nearbyint(allTime)));
  }
  money += position == 1 ? 1000 : 500;
  SetText(position_money, position == 1 ? "1000" : "500");
  // The result panel's position row, beside its label "Position": the place paid for.
  SetText(positionTextEnd, position == 1 ? "1 / 2" : "2 / 2");
  SetText(total_money, std::to_string(money));
  Wallet::Add(money);
  // The leaderboard takes whole hundredths of a second: 83.457 becomes 8346.
  int64_t hundredths = std::llround(double(allTime) * 100.0);
  if (lb) lb->time = hundredths;
  engine::Log::Info("All time is " + std::to_string(allTime) + " and leaderboard time is " + std::to_string(hundredths));
  Show(endRacePanel, true);
  // Set last, so the state reads "results" only once the prize is paid and the panel is open.
  results_ = true;
}

void RaceManager::LoadScene(std::string map) { LeaveRace(std::move(map)); }

void RaceManager::InterstitialClosed() {
  platform::LoadingScreenService::Instance().Load(scenes::kGarage, false, scenes::kLoadScreen);
}

void RaceManager::ToggleGraphics(bool toggle) { StepGraphics(toggle); }

// Finish has already paid money once, so adding it again doubles the prize. The panel shows the
// sum of both: 1500 becomes 3000, while money itself stays unchanged.
void RaceManager::CompleteMethod(bool completed) {
  if (!completed) return;
  Wallet::Add(money);
  SetText(total_money, std::to_string(money * 2));
}

}  // namespace game
