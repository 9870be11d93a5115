#pragma once
// Tints multiply channel by channel.
#include "engine/core/Math.h"

namespace engine {

inline Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace engine
