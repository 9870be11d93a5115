/*
 * Runs the daily bonus from two profile keys: last_rewarded holds the moment of the last claim,
 * current_day_reward the index of the tile it paid. Restart turns them into tile states and a
 * countdown, and OnFrame refreshes the current tile about every half second until it can offer the
 * claim button. GetReward on a tile pays, writes both keys and then calls Restart on the ladder
 * two levels up, which reads them back, so that order matters. Claims are timed by the engine's
 * wall clock, the refresh by game time.
 */
#include "game/garage/DailyReward.h"

#include <cstdio>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/ui/Image.h"
#include "game/garage/MoneySystemGarage.h"
#include "game/shell/ProfileStore.h"
#include "platform/web/WebServices.h"

namespace game {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::system_clock;

namespace {

constexpr int64_t kDaySeconds = 24 * 60 * 60;

void SetActive(const engine::Ref<engine::Object>& o, bool on) {
  if (o) o->SetActive(on);
}

engine::Color Html(const char* text) {
  engine::Color c;
  engine::FieldContext none;
  engine::FieldCodec<engine::Color>::Set(c, engine::Value(text), none);
  return c;
}

}  // namespace

// ---- DailyRewardOrvo -------------------------------------------------------------------------

void DailyRewardOrvo::Describe(engine::Fields<DailyRewardOrvo>& f) {
  f.Field("dailyRewardsUI", &DailyRewardOrvo::dailyRewardsUI)
      .Field("nextRewardTime", &DailyRewardOrvo::nextRewardTime)
      .Field("last", &DailyRewardOrvo::last)
      .Field("currentDay", &DailyRewardOrvo::currentDay)
      .Field("nextUpdate", &DailyRewardOrvo::nextUpdate)
      .Operation("Restart", &DailyRewardOrvo::Restart);
}

std::string DailyRewardOrvo::FormatStamp(system_clock::time_point t) {
  std::time_t tt = system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&tt, &local);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

std::optional<system_clock::time_point> DailyRewardOrvo::ParseStamp(const std::string& text) {
  int y, mo, d, h, mi, s;
  char end;
  // The trailing %c catches leftover text: a complete stamp fills six values, while "2026-01-02
  // 13:04:05x" fills seven and is refused.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &end) != 6) return std::nullopt;
  // Seconds up to 60 allow for a leap second. A day past the month's end, such as 02-30, passes
  // here and mktime carries it into March.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
    return std::nullopt;
  std::tm local{};
  local.tm_year = y - 1900, local.tm_mon = mo - 1, local.tm_mday = d;
  local.tm_hour = h, local.tm_min = mi, local.tm_sec = s;
  local.tm_isdst = -1;  // whatever the date's own daylight-saving rule is
  std::time_t tt = std::mktime(&local);
  if (tt == std::time_t(-1)) return std::nullopt;
  return system_clock::from_time_t(tt);
}

// Whole days are split off first: 90061 s leaves 1 day and 3661 s, shown as 1.01:01:01, while 3661
// s alone shows 01:01:01. The sign is taken off beforehand, since division would otherwise give
// negative parts.
std::string DailyRewardOrvo::FormatSpan(seconds span) {
  int64_t total = span.count();
  const bool negative = total < 0;
  if (negative) total = -total;
  const int64_t days = total / kDaySeconds;
  const int64_t rest = total % kDaySeconds;
  char buf[48];
  if (days > 0)
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld:%02lld:%02lld", negative ? "-" : "", (long long)days,
                  (long long)(rest / 3600), (long long)(rest / 60 % 60), (long long)(rest % 60));
  else
    std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", negative ? "-" : "", (long long)(rest / 3600),
                  (long long)(rest / 60 % 60), (long long)(rest % 60));
  return buf;
}

// 1500 ms gives 1 s and 999 ms gives 0, so the countdown reaches zero up to a second before the
// full 24 hours.
seconds DailyRewardOrvo::StripMilliseconds(milliseconds thisTime) {
  return std::chrono::duration_cast<seconds>(thisTime);  // drops the fraction towards zero
}

int32_t DailyRewardOrvo::ClaimedIndex() {
  return ProfileStore::Contains("current_day_reward") ? ProfileStore::ReadInt("current_day_reward") : -1;
}

seconds DailyRewardOrvo::Remaining() const {
  auto now = engine::WallClock::Current();
  auto at = system_clock::time_point(seconds(last));
  return StripMilliseconds(std::chrono::duration_cast<milliseconds>(at - now));
}

// Gives null for a day outside the list, so callers check before use.
DailyRewardsOrvoUI* DailyRewardOrvo::Tile(int day) const {
  if (day < 0 || size_t(day) >= dailyRewardsUI.size()) return nullptr;
  return dailyRewardsUI[size_t(day)].Get();
}

void DailyRewardOrvo::OnStart() { Restart(); }

void DailyRewardOrvo::Restart() {
  auto claimed = ParseStamp(ProfileStore::ReadText("last_rewarded"));
  if (!claimed) return;  // never claimed, or unreadable: the current tile is claimable now
  last = std::chrono::duration_cast<seconds>(claimed->time_since_epoch()).count() + kDaySeconds;
  // With index 3 stored, tile 4 is current: tiles 0 to 3 get state 3, tile 4 state 2 and the rest
  // state 1. A stored 9 gives 10, past the last tile, so the cycle starts again at 0.
  currentDay = ClaimedIndex() + 1;
  if (currentDay > kDays - 1 || currentDay < 0) {
    currentDay = 0;
    ProfileStore::WriteInt("current_day_reward", -1);  // a new cycle of ten
  }
  for (size_t i = 0; i < dailyRewardsUI.size(); ++i) {
    if (!dailyRewardsUI[i]) continue;
    const int day = int(i);
    dailyRewardsUI[i]->ChangeState(day < currentDay ? 3 : day == currentDay ? 2 : 1);
  }
  // OnFrame tests this value before it recomputes it; left at an old zero, it would offer the
  // claim button at once.
  nextRewardTime = Remaining().count();
  if (DailyRewardsOrvoUI* tile = Tile(currentDay)) tile->SetTime(FormatSpan(seconds(nextRewardTime)));
  else engine::Log::Error("The daily reward has no tile for day " + std::to_string(currentDay));
}

void DailyRewardOrvo::OnFrame() {
  if (engine::Time::time() < nextUpdate) return;
  nextUpdate = float(engine::Time::time()) + 0.5f;
  DailyRewardsOrvoUI* tile = Tile(currentDay);
  // Tests the value of the previous refresh, so the button follows the zero reading one refresh
  // later. From then on the clock is not read again until Restart sets a new countdown.
  if (nextRewardTime <= 0) {
    if (tile) tile->SetGetButton();
    return;
  }
  nextRewardTime = Remaining().count();
  if (tile) tile->SetTime(FormatSpan(seconds(nextRewardTime)));
}

// ---- DailyRewardsOrvoUI ----------------------------------------------------------------------

void DailyRewardsOrvoUI::Describe(engine::Fields<DailyRewardsOrvoUI>& f) {
  f.Field("check", &DailyRewardsOrvoUI::check)
      .Field("money", &DailyRewardsOrvoUI::money)
      .Field("timer", &DailyRewardsOrvoUI::timer)
      .Field("clame", &DailyRewardsOrvoUI::clame)
      .Operation("ChangeState", &DailyRewardsOrvoUI::ChangeState)
      .Operation("SetGetButton", &DailyRewardsOrvoUI::SetGetButton)
      .Operation("GetReward", &DailyRewardsOrvoUI::GetReward);
}

// State 2 is the current tile with its timer, 3 a claimed one with its check mark; other values
// get the first colour. The claim button is hidden in each case, and SetGetButton brings it back
// when the countdown ends.
void DailyRewardsOrvoUI::ChangeState(int32_t i) {
  const char* colour = "#39803D";
  if (i == 2) colour = "#C8B800";
  if (i == 3) colour = "#91267B";
  if (timer) timer->object().SetActive(i == 2);
  SetActive(check, i == 3);
  SetActive(clame, false);
  if (auto* img = GetComponent<engine::Image>()) img->color = Html(colour);
}

void DailyRewardsOrvoUI::SetTime(const std::string& time) {
  if (timer) timer->text = "Daily Bonus: " + time;
}

void DailyRewardsOrvoUI::SetGetButton() {
  SetActive(clame, true);
  if (timer) timer->object().SetActive(false);
}

void DailyRewardsOrvoUI::GetReward() {
  auto* wallet = engine::FindObjectOfType<MoneySystemGarage>();
  // Without a wallet nothing is paid or stored, so the claim stays open.
  if (!wallet) return;
  wallet->AddMoney(money);
  platform::Achievements::Unlock("daily");
  ProfileStore::WriteInt("current_day_reward", DailyRewardOrvo::ClaimedIndex() + 1);
  ProfileStore::WriteText("last_rewarded", DailyRewardOrvo::FormatStamp(engine::WallClock::Current()));
  // Takes the claim button away even where no ladder is found to redraw the tiles.
  ChangeState(2);
  engine::Object* parent = object().parent();
  engine::Object* panel = parent ? parent->parent() : nullptr;
  if (!panel) return;
  if (auto* ladder = panel->GetComponent<DailyRewardOrvo>()) ladder->Restart();
  panel->SetActive(false);
}

}  // namespace game
