#pragma once
// Designer values of UI-only field kinds.
#include <string>

#include "engine/core/Reflect.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Rect.h"

namespace engine {

// "MiddleCenter" and the like, or the enumerator's number.
TextAlign TextAlignFromName(const std::string& name, bool* ok = nullptr);
const char* TextAlignName(TextAlign a);

template <>
struct FieldCodec<TextAlign> {
  static void Set(TextAlign& f, const Value& v, FieldContext&);
  static Value Get(TextAlign f) { return TextAlignName(f); }
};

// [x, y, width, height].
template <>
struct FieldCodec<Rect> {
  static void Set(Rect& f, const Value& v, FieldContext&);
  static Value Get(const Rect& f) { return detail::List({f.x, f.y, f.width, f.height}); }
};

}  // namespace engine
