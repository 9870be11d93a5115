#include "platform/traffic/TrafficSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/vehicle/PathFollower.h"

namespace platform {

using engine::Flat;
using engine::Vec3;

namespace {

// Centre to centre across, from a car passed to the passing line: a car's width and more than a metre.
constexpr float kPassClearance = 3.2f;
// Metres past what it went round (centre to centre) before a passing car goes back into its lane.
constexpr float kPassedBy = 6;
constexpr float kLongestPass = 20;  // seconds
// Seconds ahead that a moving car is looked at where it will be: one crossing the way (in a
// crossing's box, pulling out) is in the way before it is in the lane.
constexpr float kCrossingLook = 1.0f;
// How much a turn still to make onto the lane counts against the speed, as against a bend of
// that many degrees ahead: a car out of a right-angle corner is held until it points along.
constexpr float kTurnLeftAsBend = 1.5f;

const engine::Color kPaints[] = {{0.85f, 0.85f, 0.82f, 1}, {0.15f, 0.32f, 0.65f, 1}, {0.2f, 0.2f, 0.22f, 1},
                                 {0.75f, 0.6f, 0.15f, 1},  {0.2f, 0.5f, 0.3f, 1},   {0.55f, 0.1f, 0.12f, 1}};

}  // namespace

// ---- TrafficNode

void TrafficNode::Describe(engine::Fields<TrafficNode>& f) {
  f.Field("next", &TrafficNode::next).Field("speedLimit", &TrafficNode::speedLimit);
}

const Vec3& TrafficNode::Position() {
  if (seenChange_ != transform().changeCount()) {
    position_ = transform().position();
    seenChange_ = transform().changeCount();
  }
  return position_;
}

TrafficCrossing* TrafficNode::crossing() const { return crossing_.Get(); }

// ---- TrafficCrossing

void TrafficCrossing::Describe(engine::Fields<TrafficCrossing>& f) {
  f.Field("approaches", &TrafficCrossing::approaches)
      .Field("radius", &TrafficCrossing::radius)
      .Field("minGreen", &TrafficCrossing::minGreen)
      .Field("maxGreen", &TrafficCrossing::maxGreen)
      .Field("clearance", &TrafficCrossing::clearance)
      .Field("clearTimeout", &TrafficCrossing::clearTimeout)
      .ReadOnly("green", [](const TrafficCrossing& c) { return c.green_; });
}

int TrafficCrossing::ArmOf(const TrafficNode& approach) const {
  for (size_t i = 0; i < approaches.size(); ++i)
    if (approaches[i].Get() == &approach) return int(i);
  return -1;
}

void TrafficCrossing::Request(int arm) {
  if (arm < 0 || size_t(arm) >= approaches.size()) return;
  if (demand_.size() != approaches.size()) demand_.assign(approaches.size(), 0);
  demand_[size_t(arm)] = 1;
}

void TrafficCrossing::Step(float dt, bool boxEmpty) {
  const int n = int(approaches.size());
  if (n == 0) return;
  if (demand_.size() != size_t(n)) demand_.assign(size_t(n), 0);
  if (last_ < 0 || last_ >= n) last_ = n - 1;
  clock_ += dt;
  if (green_ >= 0) {
    bool others = false;
    for (int j = 0; j < n; ++j) others = others || (j != green_ && demand_[size_t(j)]);
    const bool mine = green_ < n && demand_[size_t(green_)];
    if (others && ((clock_ >= minGreen && !mine) || clock_ >= maxGreen)) {
      last_ = green_;
      green_ = -1;
      clock_ = 0;
    }
  } else if (clock_ >= clearance && (boxEmpty || clock_ >= clearTimeout)) {
    for (int k = 1; k <= n; ++k) {
      const int j = (last_ + k) % n;
      if (demand_[size_t(j)]) {
        green_ = j;
        clock_ = 0;
        break;
      }
    }
  }
  std::fill(demand_.begin(), demand_.end(), 0);
}

// ---- TrafficCar

void TrafficCar::Describe(engine::Fields<TrafficCar>& f) {
  f.Field("from", &TrafficCar::from)
      .Field("to", &TrafficCar::to)
      .Field("maxTorque", &TrafficCar::maxTorque)
      .Field("maxBrake", &TrafficCar::maxBrake)
      .Field("maxSteer", &TrafficCar::maxSteer)
      .ReadOnly("desiredSpeed", [](const TrafficCar& c) { return c.desiredSpeed; })
      .ReadOnly("speedKmh", [](const TrafficCar& c) { return c.speedKmh; });
}

void TrafficCar::OnAwake() {
  body_ = object().GetComponent<engine::Rigidbody>();
  auto wheels = object().GetComponentsInChildren<engine::WheelCollider>(true);
  for (size_t i = 0; i < 4 && i < wheels.size(); ++i) wheels_[i] = wheels[i];
}

TrafficNode* TrafficCar::PickNext(TrafficNode& n) {
  std::vector<TrafficNode*> options;
  for (auto& r : n.next)
    if (TrafficNode* t = r.Get()) options.push_back(t);
  if (options.empty()) return nullptr;
  if (options.size() == 1 || !system_) return options[0];
  return options[std::uniform_int_distribution<size_t>(0, options.size() - 1)(system_->random())];
}

void TrafficCar::PlaceOn(TrafficNode& a, TrafficNode& b, float kmh) {
  from = &a;
  to = &b;
  Vec3 p = a.transform().position();
  Vec3 dir = Flat(b.transform().position() - p);
  float yaw = glm::degrees(std::atan2(dir.x, dir.z));
  transform().SetPositionAndRotation(p + Vec3(0, 0.6f, 0), engine::AngleAxis(yaw, engine::kUp));
  if (engine::Rigidbody* rb = body_.Get()) {
    rb->SetVelocity(glm::length(dir) > 1e-3f ? glm::normalize(dir) * (kmh / 3.6f) : Vec3(0));
    rb->SetAngularVelocity({0, 0, 0});
  }
  for (auto* w : wheels_)
    if (w) w->motorTorque = w->brakeTorque = w->steerAngle = 0;
  stuck_ = 0;
  held_ = 0;
  overtake_ = 0;
  passClock_ = 0;
}

void TrafficCar::OnPhysicsStep() {
  engine::Rigidbody* rb = body_.Get();
  TrafficNode* a = from.Get();
  TrafficNode* b = to.Get();
  if (!rb || !a || !b) return;
  const float dt = engine::Time::fixedDeltaTime();
  // The body's own pose: no walk up the hierarchy for every look.
  const Vec3 at = rb->position();
  const engine::Quat rot = rb->rotation();
  const Vec3 forward = rot * engine::kForward;
  const Vec3 v = rb->velocity();
  speedKmh = glm::dot(v, forward) * 3.6f;

  // Next lane segment once the car has come level with the end of this one.
  Vec3 pa = a->Position(), pb = b->Position();
  Vec3 seg = Flat(pb - pa);
  float len = std::max(glm::length(seg), 0.1f);
  Vec3 dir = seg / len;
  float along = glm::dot(Flat(at - pa), dir);
  // A crossing at the end of this lane: wait at its stop line (the node) for green, unless too
  // close to stop in comfort when it turned red.
  bool redStop = false;
  float toLine = 1e9f;
  if (TrafficCrossing* x = b->crossing()) {
    toLine = len - along;
    const int arm = b->arm();
    if (toLine < 60) x->Request(arm);
    const float v = std::max(0.0f, speedKmh) / 3.6f;
    redStop = !x->MayGo(arm) && toLine > -0.5f && (toLine > v * v / (2 * 5.0f) - 0.5f || v < 3);
  }
  if (along > len - 1.5f && !redStop) {
    if (TrafficNode* c = PickNext(*b)) {
      from = b;
      to = c;
      a = b;
      b = c;
      pa = pb;
      pb = b->Position();
      seg = Flat(pb - pa);
      len = std::max(glm::length(seg), 0.1f);
      dir = seg / len;
      along = glm::dot(Flat(at - pa), dir);
    }
  }

  // Steer at a point ahead on the lane's centre line (into the next segment near its end).
  TrafficNode* c = nullptr;
  for (auto& r : b->next)
    if ((c = r.Get())) break;
  const Vec3 lane[3] = {pa, pb, c ? c->Position() : pb + dir * 10.0f};
  float ahead = 3.5f + std::max(0.0f, speedKmh) / 3.6f * 0.3f;
  Vec3 aim = AimAlong(lane, at, ahead);
  // Passing something that stands in the lane: aim at the passing line left of the lane's.
  const Vec3 laneRight = glm::cross(engine::kUp, dir);
  const float offset = overtake_ > 0 ? passOffset_ : 0.0f;
  aim += laneRight * offset;
  float steer = std::clamp(Bearing(glm::inverse(rot) * (aim - at)), -maxSteer, maxSteer);

  // Speed: the lane's limit, less before a bend, and less behind someone.
  float wanted = a->speedLimit;
  if (c) {
    Vec3 n2 = Flat(c->Position() - pb);
    float bend = glm::length(n2) > 1e-3f ? glm::degrees(std::acos(std::clamp(glm::dot(dir, glm::normalize(n2)), -1.0f, 1.0f))) : 0;
    // A right-angle turn at about a third of the limit, braking into it in good time.
    wanted = std::min(wanted, BendSpeed(bend, wanted, 0.68f) + std::max(0.0f, len - along - 2) * 1.0f);
  }
  // Still turning onto this leg (out of a crossing's box into the street): no faster than the
  // turn left to make allows, or it swings wide into what waits at the corner.
  {
    const Vec3 heading = Flat(forward);
    const float h = glm::length(heading);
    const float turning = h > 1e-3f ? glm::degrees(std::acos(std::clamp(glm::dot(heading / h, dir), -1.0f, 1.0f))) : 0.0f;
    wanted = std::min(wanted, BendSpeed(turning * kTurnLeftAsBend, a->speedLimit, 0.68f));
  }
  // Standing at the line itself: waiting its turn. Further back it is held by whatever is ahead.
  const bool atLine = redStop && toLine < 2;
  // Braking evenly to stand with the car's centre on the node.
  const float stopCap = !redStop ? 1e9f : toLine < 0.4f ? 0.0f : 3.6f * std::sqrt(2 * 2.5f * std::max(0.0f, toLine - 0.2f));
  wanted = std::min(wanted, stopCap);
  // Passing: at least a crawl past what held it, though never into what is on the passing line
  // (the gap below still rules: pushing a parked car down the street is no way round it).
  if (overtake_ > 0) wanted = std::min(std::max(wanted, std::min(a->speedLimit, 20.0f)), stopCap);
  // Swinging out at a crawl: it is out on the passing line before it draws level.
  if (overtake_ > 0 && std::abs(glm::dot(Flat(at - pa), laneRight) - passOffset_) > 0.7f) wanted = std::min(wanted, 12.0f);
  float gap = 0, theirs = 0;
  bool heldNow = false, queuedNow = atLine && speedKmh < 5;
  bool theirQueue = false;
  Vec3 theirAt{0, 0, 0};
  if (system_ && system_->ObstacleAhead(*this, 35, gap, theirs, offset, &theirQueue, &theirAt)) {
    float keep = system_->followGap + std::max(0.0f, speedKmh) / 3.6f * 0.8f;
    float followSpeed = std::max(0.0f, theirs) + (gap - keep) * 2.0f;
    wanted = std::min(wanted, std::max(0.0f, followSpeed));
    if (gap < system_->followGap) wanted = 0;
    const bool behindStanding = std::abs(theirs) < 2 && gap < system_->followGap + 8;
    // Behind a car that waits its turn, this one waits too; behind anything else that stands
    // still (a parked player, a car stuck on its side) it is held.
    if (behindStanding && theirQueue)
      queuedNow = true;
    else
      heldNow = behindStanding;
    if (heldNow) heldAt_ = theirAt;
  }
  queued_ = queuedNow;
  waitingAt_ = atLine ? b : nullptr;
  // Held behind something that does not move: after a while, go round it (the system moves
  // a car held out of sight to a free lane instead).
  held_ = heldNow ? held_ + dt : 0;
  if (overtake_ > 0) {
    overtake_ = std::max(0.0f, overtake_ - dt);
    passClock_ += dt;
    // Back into the lane only once clear past what it went round, or when passing has taken
    // far too long (what stood there may have gone).
    if (overtake_ <= 0 && glm::dot(Flat(at - passAt_), dir) < kPassedBy && passClock_ < kLongestPass) overtake_ = dt;
  } else if (system_ && held_ > system_->holdBeforePassing && !(redStop && toLine < 30)) {
    overtake_ = 6;
    held_ = 0;
    passClock_ = 0;
    passAt_ = heldAt_;
    // The passing line keeps a car's width and more from it: a car standing half out of
    // the lane to the left is passed further out, never brushed.
    passOffset_ = std::min(-3.5f, glm::dot(Flat(heldAt_ - pa), laneRight) - kPassClearance);
  }
  desiredSpeed = wanted;
  const Pedals pedals = HoldSpeed(wanted, speedKmh, 10, 15, 3);
  float motor = pedals.gas * maxTorque;
  float brake = pedals.brake * maxBrake;
  if (brake > 0 || wanted < 0.5f) motor = 0;
  if (wanted < 0.5f) brake = maxBrake;
  for (int i = 0; i < 4; ++i) {
    engine::WheelCollider* w = wheels_[i];
    if (!w) continue;
    // Never more drive or brake than the tyre holds (a locked or spinning wheel would not
    // steer): a plain ABS and traction control.
    engine::WheelHit hit;
    const bool touching = w->GetGroundHit(hit);
    const float most = touching ? hit.force * w->forwardFriction.extremumValue * w->radius * 0.9f : 0.0f;
    const bool slipping = touching && std::abs(hit.forwardSlip) > 0.1f;
    w->motorTorque = std::min(motor, most) * (slipping ? 0.5f : 1.0f);
    w->brakeTorque = speedKmh < 3 ? brake : std::min(brake, most) * (slipping ? 0.5f : 1.0f);
    if (i < 2) w->steerAngle = steer;
  }
  // Held still while nothing is in the way: stuck (on something, or on its side).
  bool blocked = wanted < 1;
  if (!blocked && std::abs(speedKmh) < 2)
    stuck_ += dt;
  else
    stuck_ = 0;
  if ((rot * engine::kUp).y < 0.3f) stuck_ += dt;
}

// ---- TrafficSystem

uint64_t TrafficSystem::CellKey(int64_t cx, int64_t cz) { return (uint64_t(cx) << 32) ^ uint64_t(uint32_t(cz)); }
uint64_t TrafficSystem::CellKey(const Vec3& p) { return CellKey(int64_t(std::floor(p.x / kCell)), int64_t(std::floor(p.z / kCell))); }

void TrafficSystem::Describe(engine::Fields<TrafficSystem>& f) {
  f.Field("playerTransform", &TrafficSystem::playerTransform)
      .Field("nodes", &TrafficSystem::nodes)
      .FieldInRange("carCount", &TrafficSystem::carCount, 0, kMaxCarCount)
      .Field("spawnMinDistance", &TrafficSystem::spawnMinDistance)
      .Field("spawnMaxDistance", &TrafficSystem::spawnMaxDistance)
      .Field("despawnDistance", &TrafficSystem::despawnDistance)
      .Field("followGap", &TrafficSystem::followGap)
      .Field("holdBeforePassing", &TrafficSystem::holdBeforePassing)
      .Field("startOnAwake", &TrafficSystem::startOnAwake)
      .Field("seed", &TrafficSystem::seed)
      .Operation("StartTraffic", &TrafficSystem::StartTraffic)
      .Operation("StopTraffic", &TrafficSystem::StopTraffic);
}

void TrafficSystem::OnAwake() {
  random_.seed(seed);
  if (startOnAwake) StartTraffic();
}

void TrafficSystem::BuildGraph() {
  // Roads stand still and their nodes are made with the scene: gathered once, not on every
  // respawn.
  graphBuilt_ = true;
  graph_.clear();
  crossings_.clear();
  if (nodes.empty()) {
    for (auto* n : object().GetComponentsInChildren<TrafficNode>(true)) graph_.emplace_back(n);
  } else {
    for (auto& r : nodes)
      if (r) graph_.push_back(r);
  }
  // Each stop line knows its crossing and arm, so a car asks its lane's end, not every crossing.
  for (auto* x : object().GetComponentsInChildren<TrafficCrossing>(true)) {
    crossings_.emplace_back(x);
    for (size_t i = 0; i < x->approaches.size(); ++i)
      if (TrafficNode* n = x->approaches[i].Get()) {
        n->crossing_ = x;
        n->arm_ = int(i);
      }
  }
}

bool TrafficSystem::InSight(const Vec3& p) const {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return false;
  engine::Bounds b{p - Vec3(2.5f), p + Vec3(2.5f)};
  if (!cam->IsVisible(b)) return false;
  // Far away is as good as out of sight.
  return glm::length(p - cam->transform().position()) < 250;
}

void TrafficSystem::StartTraffic() {
  if (running_) return;
  running_ = true;
  if (!graphBuilt_) BuildGraph();
  if (graph_.empty()) return;
  engine::Scene& s = object().scene();
  for (int i = 0; i < std::min(carCount, kMaxCarCount); ++i) {
    CarBuild build;
    build.name = "Traffic Car " + std::to_string(i + 1);
    build.paint = kPaints[size_t(i) % std::size(kPaints)];
    build.controller = false;
    build.sound = false;
    build.lights = false;
    build.mass = 1150;
    build.position = {0, -1000.0f - 10.0f * float(i), 0};  // parked out of the way until placed
    engine::Object* o = BuildCar(s, build, &object());
    auto* car = o->AddComponent<TrafficCar>();
    car->system_ = this;
    cars_.emplace_back(car);
    if (!Respawn(*car, true)) o->SetActive(false);
  }
}

void TrafficSystem::StopTraffic() {
  for (auto& c : cars_)
    if (TrafficCar* car = c.Get()) engine::Destroy(&car->object());
  cars_.clear();
  running_ = false;
}

bool TrafficSystem::Respawn(TrafficCar& car, bool atStart, int attempts) {
  if (!graphBuilt_) BuildGraph();
  if (graph_.empty()) return false;
  Vec3 centre = playerTransform ? playerTransform->transform().position() : object().transform().position();
  // A few tries at a random node in range, out of sight, clear of other cars and with its lane
  // free ahead (never into a queue behind something standing still).
  for (int attempt = 0; attempt < attempts; ++attempt) {
    TrafficNode* a = graph_[std::uniform_int_distribution<size_t>(0, graph_.size() - 1)(random_)].Get();
    if (!a) continue;
    TrafficNode* b = car.PickNext(*a);
    if (!b) continue;
    const Vec3 p = a->Position();
    float d = glm::length(Flat(p - centre));
    float minD = atStart ? 15.0f : spawnMinDistance;
    if (d < minD || d > spawnMaxDistance) continue;
    if (!atStart && InSight(p)) continue;
    if (BlockedAt(p, Flat(b->Position() - p), 30, &car)) continue;
    car.object().SetActive(true);
    car.PlaceOn(*a, *b, a->speedLimit * 0.7f);
    // Seen where it now is, so the next respawn of this step keeps clear of it.
    const Vec3 at = car.transform().position();
    const Vec3 moving = car.body() ? car.body()->velocity() : Vec3(0);
    seen_.push_back({&car, at, a->speedLimit * 0.7f, false, nullptr, Flat(moving)});
    const auto entry = std::make_pair(CellKey(at), uint32_t(seen_.size() - 1));
    grid_.insert(std::upper_bound(grid_.begin(), grid_.end(), entry), entry);
    return true;
  }
  return false;
}

template <class Fn>
void TrafficSystem::ForEachNear(const Vec3& lo, const Vec3& hi, Fn&& fn) const {
  const int64_t x0 = int64_t(std::floor(lo.x / kCell)), x1 = int64_t(std::floor(hi.x / kCell));
  const int64_t z0 = int64_t(std::floor(lo.z / kCell)), z1 = int64_t(std::floor(hi.z / kCell));
  for (int64_t cx = x0; cx <= x1; ++cx)
    for (int64_t cz = z0; cz <= z1; ++cz) {
      const uint64_t key = CellKey(cx, cz);
      auto it = std::lower_bound(grid_.begin(), grid_.end(), std::make_pair(key, uint32_t(0)));
      for (; it != grid_.end() && it->first == key; ++it) fn(seen_[it->second]);
    }
}

bool TrafficSystem::ObstacleAhead(const TrafficCar& car, float range, float& gap, float& theirSpeed, float offset,
                                  bool* theirQueue, Vec3* theirAt) const {
  engine::Rigidbody* rb = car.body();
  const Vec3 at = rb ? rb->position() : car.transform().position();
  const Vec3 fwd = Flat(rb ? rb->rotation() * engine::kForward : car.transform().forward());
  const Vec3 right = glm::cross(engine::kUp, fwd);
  bool found = false;
  gap = range;
  bool queued = false;
  Vec3 where{0, 0, 0};
  auto take = [&](float ahead, const Vec3& p, float speed, bool waiting) {
    const float g = ahead - 4.5f;  // bumper to bumper
    if (g < gap) {
      gap = g;
      theirSpeed = speed;
      queued = waiting;
      where = p;
      found = true;
    }
  };
  // The way the lane goes on: the car drives it, also round a bend its nose does not point
  // along yet (out of a crossing into a street with something standing just past the corner).
  // The rest of this leg, then the next where the lane goes on one way only.
  struct Leg {
    Vec3 from, dir, right;
    float len, before;  // before: metres along the way from the car to the leg's start
  };
  Leg legs[2];
  int legCount = 0;
  float across = 0;  // the car's own distance right of its lane's line
  TrafficNode* a = car.from.Get();
  TrafficNode* b = car.to.Get();
  Vec3 lo = glm::min(at, at + fwd * range), hi = glm::max(at, at + fwd * range);
  if (a && b) {
    const Vec3 pa = a->Position(), pb = b->Position();
    const Vec3 seg = Flat(pb - pa);
    const float len = glm::length(seg);
    if (len > 0.1f) {
      const Vec3 dir = seg / len;
      const Vec3 side = glm::cross(engine::kUp, dir);
      const float along = glm::dot(Flat(at - pa), dir);
      across = glm::dot(Flat(at - pa), side);
      legs[legCount++] = {pa, dir, side, len, -along};
      // The cells looked at reach as far along the lane as the range does, no further.
      const Vec3 reach = pa + dir * std::clamp(along + range, 0.0f, len);
      lo = glm::min(lo, reach), hi = glm::max(hi, reach);
      TrafficNode* c = nullptr;
      int ways = 0;
      for (auto& r : b->next)
        if (TrafficNode* t = r.Get()) c = t, ++ways;
      const float left = range - (len - along);
      if (ways == 1 && left > 0) {
        const Vec3 seg2 = Flat(c->Position() - pb);
        const float len2 = glm::length(seg2);
        if (len2 > 0.1f) {
          const Vec3 dir2 = seg2 / len2;
          legs[legCount++] = {pb, dir2, glm::cross(engine::kUp, dir2), len2, len - along};
          const Vec3 far = pb + dir2 * std::min(len2, left);
          lo = glm::min(lo, far), hi = glm::max(hi, far);
        }
      }
    }
  }
  auto consider = [&](const Vec3& p, float speed, bool waiting) {
    const Vec3 d = Flat(p - at);
    // Along its heading, shifted while it passes something.
    const float ahead = glm::dot(d, fwd);
    if (ahead > 0 && ahead <= range &&
        std::abs(glm::dot(d, right) - offset * std::clamp(ahead / 10.0f, 0.0f, 1.0f)) <= 2.2f)
      take(ahead, p, speed, waiting);
    // Along the lane: from where the car is across it now to the line it keeps (the passing
    // line while it passes) over the next ten metres.
    for (int i = 0; i < legCount; ++i) {
      const Leg& l = legs[i];
      const Vec3 e = Flat(p - l.from);
      const float u = glm::dot(e, l.dir);
      if (u < 0 || u > l.len) continue;
      const float way = l.before + u;
      if (way <= 0 || way > range) continue;
      const float line = i == 0 ? across + (offset - across) * std::clamp(way / 10.0f, 0.0f, 1.0f) : offset;
      if (std::abs(glm::dot(e, l.right) - line) <= 2.2f) take(way, p, speed, waiting);
    }
  };
  lo -= Vec3(2.5f), hi += Vec3(2.5f);
  ForEachNear(lo, hi, [&](const Seen& o) {
    // A car standing at a stop line is in the way only of the cars coming to that line; the
    // ones crossing the box or waiting on another arm go past it.
    if (o.car == &car || (o.waitingAt && o.waitingAt != car.to.Get())) return;
    consider(o.at, o.speed, o.queued);
    // A car crossing the way (in a crossing's box, or pulling out) is in the way already where
    // it will be in a moment.
    if (glm::dot(o.velocity, o.velocity) > 4.0f) consider(o.at + o.velocity * kCrossingLook, glm::dot(o.velocity, fwd) * 3.6f, o.queued);
  });
  if (playerSeen_) consider(playerAt_, glm::dot(playerVelocity_, fwd) * 3.6f, false);
  if (theirQueue) *theirQueue = found && queued;
  if (theirAt && found) *theirAt = where;
  return found;
}

bool TrafficSystem::BlockedAt(const Vec3& at, const Vec3& heading, float range, const TrafficCar* self) const {
  const float len = glm::length(heading);
  const Vec3 fwd = len > 1e-3f ? heading / len : engine::kForward;
  bool blocked = false;
  auto consider = [&](const Vec3& p) {
    Vec3 d = Flat(p - at);
    float ahead = glm::dot(d, fwd), side = glm::length(d - fwd * ahead);
    // Too close all round, or in the lane ahead.
    if (glm::length(d) < 14 || (ahead > -6 && ahead < range && side < 2.5f)) blocked = true;
  };
  const Vec3 end = at + fwd * range;
  const Vec3 lo = glm::min(at, end) - Vec3(14), hi = glm::max(at, end) + Vec3(14);
  ForEachNear(lo, hi, [&](const Seen& o) {
    if (o.car != self) consider(o.at);
  });
  if (playerSeen_) consider(playerAt_);
  return blocked;
}

void TrafficSystem::OnPhysicsStep() {
  seen_.clear();
  grid_.clear();
  for (auto& r : cars_) {
    const TrafficCar* o = r.Get();
    if (!o || !o->object().activeInHierarchy()) continue;
    engine::Rigidbody* rb = o->body();
    const Vec3 at = rb ? rb->position() : o->transform().position();
    seen_.push_back({o, at, o->speedKmh, o->queued(), o->waitingAt_, rb ? Flat(rb->velocity()) : Vec3(0)});
    grid_.emplace_back(CellKey(at), uint32_t(seen_.size() - 1));
  }
  std::sort(grid_.begin(), grid_.end());
  playerSeen_ = false;
  if (engine::Object* p = playerTransform.Get()) {
    playerSeen_ = true;
    playerAt_ = p->transform().position();
    auto* rb = p->GetComponent<engine::Rigidbody>();
    playerVelocity_ = rb ? rb->velocity() : Vec3(0);
  }
  if (!running_) return;
  const float dt = engine::Time::fixedDeltaTime();
  for (auto& r : crossings_) {
    TrafficCrossing* x = r.Get();
    if (!x) continue;
    // Whether a car (or the player) stands in the box, looked up only between phases.
    bool empty = true;
    if (!x->WantsBox(dt)) {
      x->Step(dt, empty);
      continue;
    }
    const Vec3 c = x->transform().position();
    const float r2 = x->radius * x->radius;
    ForEachNear(c - Vec3(x->radius), c + Vec3(x->radius), [&](const Seen& o) {
      if (glm::dot(Flat(o.at - c), Flat(o.at - c)) < r2) empty = false;
    });
    if (playerSeen_ && glm::dot(Flat(playerAt_ - c), Flat(playerAt_ - c)) < r2) empty = false;
    x->Step(dt, empty);
  }
}

void TrafficSystem::OnFrame() {
  if (!running_) return;
  checkClock_ += engine::Time::deltaTime();
  if (checkClock_ < 0.5f) return;  // twice a second is plenty to tidy up
  checkClock_ = 0;
  Vec3 centre = playerTransform ? playerTransform->transform().position() : object().transform().position();
  for (auto& r : cars_) {
    TrafficCar* car = r.Get();
    if (!car) continue;
    engine::Object& o = car->object();
    if (!o.activeSelf()) {
      // Parked for want of a free spot: a few tries each tidy-up, not a search every time.
      Respawn(*car, false, 3);
      continue;
    }
    Vec3 p = car->transform().position();
    bool far = glm::length(Flat(p - centre)) > despawnDistance;
    // Stuck, or held so long behind something standing still that passing has not helped.
    // Held out of sight, it gets its chance to pass first: a car queued behind a parked one
    // goes round it rather than vanishing.
    const float held = car->heldSeconds();
    bool stuck = car->stuckSeconds() > 6 || (car->overtaking() && held > holdBeforePassing * 0.75f) || held > holdBeforePassing * 3;
    if ((far || stuck || p.y < -50) && !InSight(p) && Respawn(*car, false) && stuck && !far) ++stuckMoves_;
  }
}

}  // namespace platform
