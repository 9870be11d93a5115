/*
 * Times a run through numbered checkpoints and pays for it. Each checkpoint finds the manager at
 * start and reports its id on contact; the manager moves on when the id is the next number and
 * remembers the one before it. Id 0 turns the clock on, OnFrame advances it, and Finish stops it,
 * stores a better time, fills the end panel and pays the wallet. The other methods leave the
 * scene, pass on the graphics setting or pay the reward a second time.
 */
#include "game/events/TimeAttack.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/events/LapRace.h"
#include "game/events/RaceClock.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/Wallet.h"
#include "game/shell/SceneNames.h"
#include "platform/loading/LoadingScreenService.h"

namespace game {

namespace {
// An unset label is skipped, so callers need no test of their own.
void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (label) label->text = text;
}
}  // namespace

void TimeAtackCheckPoint::Describe(engine::Fields<TimeAtackCheckPoint>& f) {
  f.Field("id", &TimeAtackCheckPoint::id)
      .Field("hit", &TimeAtackCheckPoint::hit)
      .Field("rm", &TimeAtackCheckPoint::rm)
      .Operation("SetHitFalse", &TimeAtackCheckPoint::SetHitFalse);
}

void TimeAtackCheckPoint::OnStart() {
  // The lookup by object name replaces any `rm` from the scene file. Without that object or its
  // component `rm` is null, and a hit is noted on the checkpoint but reported to nobody.
  engine::Object* o = engine::SceneManager::active().Find("RaceManager");
  rm = engine::Ref<TimeAtackRacemanager>(o ? o->GetComponent<TimeAtackRacemanager>() : nullptr);
}

void TimeAtackCheckPoint::OnTriggerEnter(engine::Collider& other) {
  // Once `hit` is set, further contacts are ignored until SetHitFalse clears it.
  if (other.object().name() == "ColliderAI" || hit) return;
  hit = true;
  if (rm) rm->HitCheckPoint(id);
}

void TimeAtackRacemanager::Describe(engine::Fields<TimeAtackRacemanager>& f) {
  f.Field("raceTimeText", &TimeAtackRacemanager::raceTimeText)
      .Field("yourBestTime", &TimeAtackRacemanager::yourBestTime)
      .Field("raceTimeEndText", &TimeAtackRacemanager::raceTimeEndText)
      .Field("raceEndPanel", &TimeAtackRacemanager::raceEndPanel)
      .Field("checkPoints", &TimeAtackRacemanager::checkPoints)
      .Field("lb", &TimeAtackRacemanager::lb)
      .Field("time_money", &TimeAtackRacemanager::time_money)
      .Field("total_money", &TimeAtackRacemanager::total_money)
      .Field("doubleRewards", &TimeAtackRacemanager::doubleRewards)
      .Field("money", &TimeAtackRacemanager::money)
      .Field("timer", &TimeAtackRacemanager::timer)
      .Field("currentCheckpoint", &TimeAtackRacemanager::currentCheckpoint)
      .Field("lastCheckpoint", &TimeAtackRacemanager::lastCheckpoint)
      .Field("isCount", &TimeAtackRacemanager::isCount)
      .Field("bestTime", &TimeAtackRacemanager::bestTime)
      .ReadOnly("finished", &TimeAtackRacemanager::finished)
      .Operation("HitCheckPoint", &TimeAtackRacemanager::HitCheckPoint)
      .Operation("LoadScene", &TimeAtackRacemanager::LoadScene)
      .Operation("InterstitialClosed", &TimeAtackRacemanager::InterstitialClosed)
      .Operation("ToggleGraphics", &TimeAtackRacemanager::ToggleGraphics)
      .Operation("CompleteMethod", &TimeAtackRacemanager::CompleteMethod)
      .Operation("ShowRewardedVideo", &TimeAtackRacemanager::ShowRewardedVideo);
}

void TimeAtackRacemanager::OnStart() {
  bestTime = ProfileStore::ReadFloat(keys::kMountainBestTimeAtak);
  // Zero stands for "no best time yet": the label keeps its text here, and Finish accepts whatever
  // time comes first.
  if (bestTime != 0) SetText(yourBestTime, "Your Best: " + ClockText(bestTime));
  // Finish mutes this volume, which belongs to no single object, so a new run has to turn it up
  // again.
  engine::AudioListener::volume = 1.0f;
}

void TimeAtackRacemanager::OnFrame() {
  if (!isCount) return;
  timer += engine::Time::deltaTime();
  SetText(raceTimeText, "Race Time: " + ClockText(timer));
}

void TimeAtackRacemanager::HitCheckPoint(int32_t id) {
  const int32_t n = int32_t(checkPoints.size());
  const int32_t c = currentCheckpoint;
  // Stands before the order check because 0 does not count as progress at the start: current is 0
  // and last is -1, so the next id in order is 1, and a report of 0 only starts the clock.
  if (id == 0) isCount = true;
  int32_t reached = c;
  // With five checkpoints, ids 1, 2, 3 and 4 in turn leave current at 4 and last at 3. An id that
  // skips ahead, such as 3 while current is 1, changes neither.
  if (id == c + 1) {
    currentCheckpoint = id;
    lastCheckpoint = c;
    reached = id;
  } else if (id == 0 && lastCheckpoint == n - 1) {
    currentCheckpoint = 0;
    lastCheckpoint = c;
    reached = 0;
  }
  // With five checkpoints this asks for 4 reached and 3 before it. finished_ is needed because a
  // later report out of order leaves `reached` at 4 and would match again, paying a second time.
  if (reached == n - 1 && lastCheckpoint == n - 2 && !finished_) Finish();
}

void TimeAtackRacemanager::Finish() {
  finished_ = true;
  engine::AudioListener::volume = 0.0f;
  isCount = false;
  // The zero test lets the first run be stored, as no time is less than 0.
  if (timer < bestTime || bestTime == 0) ProfileStore::WriteFloat(keys::kMountainBestTimeAtak, timer);
  double minutes = std::floor(double(timer) / 60.0);
  double secondsIn = std::fmod(double(timer), 60.0);
  bool fast = minutes <= 1 && secondsIn <= 35;
  money += fast ? 2000 : 1500;
  SetText(time_money, fast ? "2000" : "1500");
  SetText(total_money, fast ? "2000" : "1500");
  engine::Log::Info("Timer is " + std::to_string(timer));
  SetText(raceTimeEndText, ClockText(timer));
  // The leaderboard takes whole hundredths of a second, rounded to the nearest: 83.456 seconds
  // becomes 8346.
  int64_t hundredths = std::llround(double(timer) * 100.0);
  engine::Log::Info(std::to_string(hundredths));
  if (lb) lb->time = hundredths;
  Wallet::Add(money);
  if (raceEndPanel) raceEndPanel->SetActive(true);
}

void TimeAtackRacemanager::LoadScene(std::string map) { LeaveRace(std::move(map)); }

void TimeAtackRacemanager::InterstitialClosed() {
  platform::LoadingScreenService::Instance().Load(scenes::kGarage, false, scenes::kLoadScreen);
}

void TimeAtackRacemanager::ToggleGraphics(bool toggle) { StepGraphics(toggle); }

void TimeAtackRacemanager::CompleteMethod(bool completed) {
  if (!completed) return;
  // Finish has already paid `money` once, so adding the same amount again doubles it. If `money`
  // is 2000, the wallet gets another 2000 and both labels show 4000.
  Wallet::Add(money);
  SetText(time_money, std::to_string(money * 2));
  SetText(total_money, std::to_string(money * 2));
}

}  // namespace game
