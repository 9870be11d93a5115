#pragma once
// The player profile: one flat key-value store that every component reads and writes by key,
// at the moment it needs a value. It stands on the engine's preferences (a SQLite file in the
// game). Without an engine or preferences every call logs an error: reads give the absent
// value, writes are dropped.
#include <cstdint>
#include <string>

#include "engine/core/Math.h"

namespace game {

class ProfileStore {
 public:
  static int32_t ReadInt(const std::string& key);
  static void WriteInt(const std::string& key, int32_t value);
  static float ReadFloat(const std::string& key);
  static void WriteFloat(const std::string& key, float value);
  static std::string ReadText(const std::string& key);
  static void WriteText(const std::string& key, const std::string& value);
  static bool Contains(const std::string& key);
  // Transparent black when absent or unreadable (the latter with an error line).
  static engine::Color ReadColor(const std::string& key);
  static void WriteColor(const std::string& key, const engine::Color& value);

  // Seeds a fresh profile: money, locks, paints, stages, the first wheel set.
  static void FirstTimeInit();
  // The one-time migration "special_update_0": resets the odometer.
  static void RunMigration();
  // Garage start helpers: each runs its step when its marker reads 0; true when it ran.
  static bool InitialiseIfFresh();
  static bool MigrateIfNeeded();

  // The stored text of a colour: tag 0 and four little-endian floats, in Base64.
  static std::string EncodeColor(const engine::Color& c);
  // Decodes a stored colour text; key only names the value in the error lines.
  static engine::Color DecodeColor(const std::string& key, const std::string& text);

  // Makes the random paints of the first-time initialisation repeatable (tests, replays).
  static void SeedRandom(uint32_t seed);
};

}  // namespace game
