#pragma once
namespace engine {
class Object;
}

namespace game {

// Cars of a scene that is never online (the range, the race tracks) leave their room stream
// behind: it would also rename them after their view numbers.
void KeepOffline(engine::Object& car);

// Registers the assembly "DrivingRange" that the scene file of the same name calls: flat ground,
// a rounded-rectangle road loop with the waypoint container "AIPoints" along its centre line,
// two traffic lanes (one each way) and their traffic, the keyboard-driven "Player Car" behind
// the chase camera, and the AI opponent "AI Car" lapping the loop.
void RegisterDrivingRange();
}  // namespace game
