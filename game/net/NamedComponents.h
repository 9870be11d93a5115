#pragma once
// Components of other subsystems that the online layer meets only by their registered names
// (the city's wheel fitter and paint, the map, the car marker), so game/net builds without them.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Value.h"

namespace engine {
class Object;
}

namespace game::named {

// The live component of `o` registered under `type`, or null.
engine::Component* Find(const engine::Object& o, const char* type);
// Runs the operation of `c`'s type with `arg`; false when the type has no such operation.
bool Call(engine::Component& c, const char* operation, const engine::Value& arg = engine::Value());
// The value of a field of `c`'s type (null when the type has no such readable field).
engine::Value Read(const engine::Component& c, const char* field);
// Sets a writable field; false when there is none.
bool Write(engine::Component& c, const char* field, const engine::Value& v);

}  // namespace game::named
