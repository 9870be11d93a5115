#pragma once
// The two race scenes' tracks, laid by code from a centre line: the assemblies "LapRaceCircuit"
// (a closed circuit with a start/finish straight, kerbs on the bends, barriers, grandstands and
// trees) and "TimeAttackCourse" (a winding point-to-point road through rocks and pines). Each lays
// its static geometry, fills the scene file's waypoint container "AIPoints" along the line, and
// stands the scene file's checkpoint gates, start grid, cars and camera poses at their stations.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "game/world/CarSpawn.h"

namespace game {

// Calls the spawner once its own start has read the profile: on the first frame, since every
// new component's start call comes before any frame call. The race scenes have no room manager
// to do it.
class RaceCarSpawn : public engine::Component {
 public:
  engine::Ref<SpawnSinglePlayer> spawner;

  void OnFrame() override;
  static void Describe(engine::Fields<RaceCarSpawn>& f);
};

void RegisterRaceTracks();

}  // namespace game
