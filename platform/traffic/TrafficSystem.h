#pragma once
// AI traffic around the player: cars that drive along a road graph of lane nodes, keep to their
// lane, slow down behind the car ahead (the player's included), wait at the stop line of a
// crossing until their arm has green, and are moved to a free spot of the graph out of the
// player's sight once they fall too far behind or get stuck.
// The game sets the player's transform and starts the traffic.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace platform {

class TrafficCrossing;

// A point on a lane's centre line; cars drive from it to one of `next`.
class TrafficNode : public engine::Component {
 public:
  std::vector<engine::Ref<TrafficNode>> next;
  float speedLimit = 50;  // km/h on the way out of this node
  static void Describe(engine::Fields<TrafficNode>& f);
  // World position; remembered until the node itself is moved (roads stand still).
  const engine::Vec3& Position();
  // The crossing whose stop line this node is, and the arm; set when traffic starts.
  TrafficCrossing* crossing() const;
  int arm() const { return arm_; }

 private:
  friend class TrafficSystem;
  engine::Ref<TrafficCrossing> crossing_;
  int arm_ = -1;
  engine::Vec3 position_{0, 0, 0};
  uint64_t seenChange_ = ~0ull;
};

class TrafficSystem;

// Signals of one crossing: one arm at a time has green, so nothing that crosses the box meets
// anything else that does. An arm keeps green while cars come to it (at least `minGreen`, at
// most `maxGreen` seconds while others wait); then all are red for `clearance` seconds and
// until the box is empty (at most `clearTimeout`), and the next arm round with a car waiting
// gets green. An arm nobody comes to is skipped.
class TrafficCrossing : public engine::Component {
 public:
  std::vector<engine::Ref<TrafficNode>> approaches;  // the nodes at the arms' stop lines
  float radius = 10;  // metres from the centre: the box that must clear between phases
  float minGreen = 5;
  float maxGreen = 14;
  float clearance = 1.5f;
  float clearTimeout = 10;
  static void Describe(engine::Fields<TrafficCrossing>& f);

  // The arm a car at `approach` waits on, -1 for a node that is no approach here.
  int ArmOf(const TrafficNode& approach) const;
  bool MayGo(int arm) const { return arm >= 0 && arm == green_; }
  // A car is coming to `arm`'s stop line this step.
  void Request(int arm);
  // One physics step of the signals; `boxEmpty` when no car stands in the box.
  void Step(float dt, bool boxEmpty);
  int green() const { return green_; }  // -1 while all are red
  // Whether the next Step looks at the box: only in the red between phases, once cleared.
  bool WantsBox(float dt) const { return green_ < 0 && clock_ + dt >= clearance; }

 private:
  std::vector<uint8_t> demand_;
  int green_ = -1;
  int last_ = -1;
  float clock_ = 0;
};

// One traffic car: drives its wheels straight, like a simple AI.
class TrafficCar : public engine::Component {
 public:
  engine::Ref<TrafficNode> from, to;
  float desiredSpeed = 0;  // km/h, last chosen
  float speedKmh = 0;      // km/h along its heading, last step
  float maxTorque = 700;   // N m per wheel
  float maxBrake = 1500;
  float maxSteer = 35;

  static void Describe(engine::Fields<TrafficCar>& f);
  void OnAwake() override;
  void OnPhysicsStep() override;

  // Puts the car on the lane from a to b, at a, rolling at the lane's speed.
  void PlaceOn(TrafficNode& a, TrafficNode& b, float kmh);
  engine::Rigidbody* body() const { return body_.Get(); }
  float stuckSeconds() const { return stuck_; }
  // Seconds held behind something that stands still in the lane (a parked car, the player).
  float heldSeconds() const { return held_; }
  bool overtaking() const { return overtake_ > 0; }
  // Standing at a red light, or queued behind a car that is: waiting its turn, never stuck.
  bool queued() const { return queued_; }

 private:
  friend class TrafficSystem;
  TrafficNode* PickNext(TrafficNode& n);
  engine::Ref<engine::Rigidbody> body_;
  engine::WheelCollider* wheels_[4] = {};
  TrafficSystem* system_ = nullptr;
  float stuck_ = 0;
  float held_ = 0;
  float overtake_ = 0;  // seconds left of passing on the left of the lane
  float passOffset_ = -3.5f;  // the passing line, metres right of the lane's (negative: left)
  float passClock_ = 0;       // seconds since passing began
  engine::Vec3 heldAt_{0, 0, 0};  // what held it last, and what it passes
  engine::Vec3 passAt_{0, 0, 0};
  bool queued_ = false;
  const TrafficNode* waitingAt_ = nullptr;
};

class TrafficSystem : public engine::Component {
 public:
  engine::Ref<engine::Object> playerTransform;  // the car traffic runs around
  std::vector<engine::Ref<TrafficNode>> nodes;  // the road graph; its children's nodes when empty
  static constexpr int kMaxCarCount = 1000;  // a designer bound: more is refused
  int carCount = 30;
  float spawnMinDistance = 40;   // metres from the player
  float spawnMaxDistance = 180;
  float despawnDistance = 230;   // further than this and out of sight: moved near the player again
  float followGap = 8;           // metres kept to the car ahead at a standstill
  float holdBeforePassing = 4;   // seconds behind something standing still before going round it
  bool startOnAwake = false;
  uint32_t seed = 1;

  static void Describe(engine::Fields<TrafficSystem>& f);
  void OnAwake() override;
  void OnFrame() override;
  void OnPhysicsStep() override;  // notes where every car is, before the cars drive

  void SetPlayerTransform(engine::Object* player) { playerTransform = player; }
  // Creates the cars on the graph around the player (once; again only after StopTraffic).
  void StartTraffic();
  void StopTraffic();
  bool running() const { return running_; }
  const std::vector<engine::Ref<TrafficCar>>& cars() const { return cars_; }

  // The nearest car or player within `range` ahead of `car`, along its heading or along the
  // way its lane goes on (shifted sideways by `offset` metres, right positive), and its gap.
  // Looks only at the cells of the step's grid of cars that the way ahead crosses.
  // `theirQueue` says whether what is ahead is a car waiting its turn at a crossing; `theirAt`
  // where it is.
  bool ObstacleAhead(const TrafficCar& car, float range, float& gap, float& theirSpeed, float offset = 0,
                     bool* theirQueue = nullptr, engine::Vec3* theirAt = nullptr) const;
  // The same from a point along a heading, for whatever stands there (cars, the player).
  bool BlockedAt(const engine::Vec3& at, const engine::Vec3& heading, float range, const TrafficCar* self) const;
  // The road graph's nodes, gathered once when traffic starts.
  const std::vector<engine::Ref<TrafficNode>>& graph() const { return graph_; }
  std::mt19937& random() { return random_; }
  const std::vector<engine::Ref<TrafficCrossing>>& crossings() const { return crossings_; }
  // Cars moved away because they were stuck or held, since traffic started.
  int stuckMoves() const { return stuckMoves_; }

 private:
  void BuildGraph();
  bool Respawn(TrafficCar& car, bool atStart, int attempts = 24);
  template <class Fn>
  void ForEachNear(const engine::Vec3& lo, const engine::Vec3& hi, Fn&& fn) const;
  bool InSight(const engine::Vec3& p) const;

  std::vector<engine::Ref<TrafficCar>> cars_;
  // Each step's picture of the road: where the cars are, which way they face, how fast.
  struct Seen {
    const TrafficCar* car;
    engine::Vec3 at;
    float speed;
    bool queued;
    const TrafficNode* waitingAt;  // the stop line it stands at, for a red light
    engine::Vec3 velocity;         // flat, m/s
  };
  std::vector<Seen> seen_;
  // The step's grid of cars: (cell, index into seen_) sorted by cell.
  static constexpr float kCell = 24;
  std::vector<std::pair<uint64_t, uint32_t>> grid_;
  static uint64_t CellKey(int64_t cx, int64_t cz);
  static uint64_t CellKey(const engine::Vec3& p);
  std::vector<engine::Ref<TrafficNode>> graph_;
  std::vector<engine::Ref<TrafficCrossing>> crossings_;
  int stuckMoves_ = 0;
  bool graphBuilt_ = false;
  engine::Vec3 playerAt_{0, 0, 0};
  engine::Vec3 playerVelocity_{0, 0, 0};
  bool playerSeen_ = false;
  bool running_ = false;
  std::mt19937 random_;
  float checkClock_ = 0;
};

}  // namespace platform
