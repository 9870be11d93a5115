#pragma once
// What the online tests' players ask of the rooms server as the city does: the game's version
// and the room the city creates.
#include "platform/online/Wire.h"

namespace testsupport {

inline constexpr const char* kVersion = "DRIVE V3.1";

inline platform::wire::RoomOptions CityRoom() {
  platform::wire::RoomOptions o;
  o.maxPlayers = 6;
  o.custom = {{"levelIndex", engine::Value(4)}};
  o.lobbyKeys = {"levelIndex"};
  return o;
}

}  // namespace testsupport
