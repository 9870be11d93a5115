#pragma once
// Every key the game keeps in the player profile, in one place: its name as stored, its kind,
// and the value a fresh profile starts with. Game code names keys only through these constants
// (and the per-car and per-wheel-set helpers), so a typo is a compile error, not a second key.
// The names are stored data: never rename one.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace game::keys {

enum class Kind { Int, Float, Text, Color };

struct Key {
  const char* name;     // for a per-car or per-wheel-set key, the prefix before the number
  Kind kind;
  const char* initial;  // a fresh profile's value as `drive profile get` prints it; "" when absent or
                        // random; for per-item keys, the value of the items other than the first
  bool perItem;         // the name is a prefix of "<prefix><id>"
};

// The wallet.
inline constexpr const char* kMoney = "money";
// Set once the first-time initialisation ran, and once the odometer reset migration ran.
inline constexpr const char* kFirstTimeInit = "first_time_init";
inline constexpr const char* kSpecialUpdate0 = "special_update_0";
inline constexpr const char* kKilometres = "km";
// The garage.
inline constexpr const char* kSelectedCarId = "selected_car_id";
inline constexpr const char* kCarColor = "car_color";
inline constexpr const char* kPlayerName = "PlayerName";
inline constexpr const char* kNoBanner = "noBanner";
inline constexpr const char* kGameMode = "game_mode";
inline constexpr const char* kDesertMapLocked = "desert_map_locked";
inline constexpr const char* kTestDriveId = "testdriveid";
inline constexpr const char* kTutorialEnded = "tutorial_ended";
inline constexpr const char* kTutorialStepNumber = "tutorial_step_number";
// Events: the winter lap race's records, in whole seconds.
inline constexpr const char* kWinterBestLap = "winter_best_lap";
inline constexpr const char* kWinterBestTime = "winter_best_time";
// The time attack's best run in seconds, and the speed cameras' shared level.
inline constexpr const char* kMountainBestTimeAtak = "mountain_best_time_atak";
inline constexpr const char* kSpeedCameraLevel = "SpeedCameraLevel";
// The daily bonus: the last tile claimed in this cycle (-1 or absent for none) and when.
inline constexpr const char* kCurrentDayReward = "current_day_reward";
inline constexpr const char* kLastRewarded = "last_rewarded";
// Per car ("bought_car_3") and per wheel set ("wheel_set_2"). "pait_car_" is how the first
// release spelled it; stored profiles keep that name.
inline constexpr const char* kBoughtCarPrefix = "bought_car_";  // 0 owned, 1 locked
inline constexpr const char* kPaintCarPrefix = "pait_car_";
inline constexpr const char* kSpeedStagePrefix = "speed_stage_car_";
inline constexpr const char* kAccelerationStagePrefix = "acceleration_stage_car_";
inline constexpr const char* kHandlingStagePrefix = "handling_stage_car_";
inline constexpr const char* kBrakingStagePrefix = "braking_stage_car_";
inline constexpr const char* kNitroStagePrefix = "nitro_stage_car_";
inline constexpr const char* kSelectedWheelsPrefix = "selected_wheels_for_car_";
inline constexpr const char* kWheelSetPrefix = "wheel_set_";  // 1 owned

inline std::string PerItem(const char* prefix, int32_t id) { return prefix + std::to_string(id); }
inline std::string BoughtCar(int32_t car) { return PerItem(kBoughtCarPrefix, car); }
inline std::string PaintCar(int32_t car) { return PerItem(kPaintCarPrefix, car); }
inline std::string SelectedWheels(int32_t car) { return PerItem(kSelectedWheelsPrefix, car); }
inline std::string WheelSet(int32_t set) { return PerItem(kWheelSetPrefix, set); }

// The whole list. A fresh profile's per-car values: car 0 owned with a random paint, every other
// car locked; wheel set 0 owned.
inline constexpr std::array kAll = {
    Key{kMoney, Kind::Int, "10000", false},
    Key{kFirstTimeInit, Kind::Int, "1", false},
    Key{kSpecialUpdate0, Kind::Int, "1", false},
    Key{kKilometres, Kind::Float, "0", false},
    Key{kSelectedCarId, Kind::Int, "0", false},
    Key{kCarColor, Kind::Color, "", false},
    Key{kPlayerName, Kind::Text, "", false},
    Key{kNoBanner, Kind::Int, "1", false},
    Key{kGameMode, Kind::Text, "", false},
    Key{kDesertMapLocked, Kind::Int, "", false},
    Key{kTestDriveId, Kind::Int, "", false},
    Key{kTutorialEnded, Kind::Int, "", false},
    Key{kTutorialStepNumber, Kind::Int, "", false},
    Key{kWinterBestLap, Kind::Int, "", false},
    Key{kWinterBestTime, Kind::Int, "", false},
    Key{kMountainBestTimeAtak, Kind::Float, "", false},
    Key{kSpeedCameraLevel, Kind::Int, "", false},
    Key{kCurrentDayReward, Kind::Int, "", false},
    Key{kLastRewarded, Kind::Text, "", false},
    Key{kBoughtCarPrefix, Kind::Int, "1", true},
    Key{kPaintCarPrefix, Kind::Color, "", true},
    Key{kSpeedStagePrefix, Kind::Int, "0", true},
    Key{kAccelerationStagePrefix, Kind::Int, "0", true},
    Key{kHandlingStagePrefix, Kind::Int, "0", true},
    Key{kBrakingStagePrefix, Kind::Int, "0", true},
    Key{kNitroStagePrefix, Kind::Int, "0", true},
    Key{kSelectedWheelsPrefix, Kind::Int, "", true},
    Key{kWheelSetPrefix, Kind::Int, "", true},
};

// The entry a stored key belongs to (an exact name, or a prefix followed by digits); null when
// the game does not know it.
inline const Key* Find(std::string_view stored) {
  for (const Key& k : kAll) {
    std::string_view name = k.name;
    if (!k.perItem) {
      if (stored == name) return &k;
      continue;
    }
    if (stored.size() <= name.size() || stored.substr(0, name.size()) != name) continue;
    std::string_view id = stored.substr(name.size());
    bool digits = true;
    for (char c : id) digits = digits && c >= '0' && c <= '9';
    if (digits) return &k;
  }
  return nullptr;
}

}  // namespace game::keys
