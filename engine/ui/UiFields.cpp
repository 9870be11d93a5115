/*
 * Converts designer values to alignments, by name or number, and to rectangles.
 */
#include "engine/ui/UiFields.h"

namespace engine {
namespace {
// The index is cast to and from TextAlign, so this order must match the enumerators: 4 is
// "MiddleCenter".
constexpr const char* kAlignNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight", "MiddleLeft", "MiddleCenter",
                                       "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}

TextAlign TextAlignFromName(const std::string& name, bool* ok) {
  for (int i = 0; i < 9; ++i)
    if (name == kAlignNames[i]) {
      if (ok) *ok = true;
      return TextAlign(i);
    }
  if (ok) *ok = false;
  return TextAlign::UpperLeft;
}

const char* TextAlignName(TextAlign a) {
  int i = int(a);
  return i >= 0 && i < 9 ? kAlignNames[i] : "?";
}

void FieldCodec<TextAlign>::Set(TextAlign& f, const Value& v, FieldContext&) {
  if (v.isInt()) {
    if (v.integer() < 0 || v.integer() > 8) throw FieldError("alignment " + std::to_string(v.integer()) + " is not 0..8");
    f = TextAlign(v.integer());
    return;
  }
  if (!v.isText()) detail::WrongKind("an alignment such as \"MiddleCenter\"", v);
  // ok tells a real "UpperLeft" from the fallback of the same value. f is assigned only after the
  // check, so an unknown name leaves it unchanged.
  bool ok = false;
  TextAlign a = TextAlignFromName(v.text(), &ok);
  if (!ok) throw FieldError("unknown alignment '" + v.text() + "'");
  f = a;
}

void FieldCodec<Rect>::Set(Rect& f, const Value& v, FieldContext&) {
  auto n = detail::Floats(v, 4, 4, "a rect [x, y, width, height]");
  f = {n[0], n[1], n[2], n[3]};
}

}  // namespace engine
