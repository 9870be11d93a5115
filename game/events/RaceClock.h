#pragma once
// The clock text of the race screens: whole minutes, whole seconds within the minute and the
// milliseconds, joined by ":" without leading zeros (83.456 s reads "1:23:456"). The milliseconds
// are rounded half to even, so less than half a millisecond short of a second reads ":1000".
#include <string>

namespace game {

std::string ClockText(float seconds);

}  // namespace game
