#pragma once
// Where a draw command came from, for tests and debugging: an object, whose path is built
// only when someone asks (drawing never does), or a fixed label such as "GUI". An object
// destroyed since reads as an empty path.
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

class DrawSource {
 public:
  DrawSource() = default;
  DrawSource(std::string label) : label_(std::move(label)) {}
  DrawSource(const char* label) : label_(label) {}
  explicit DrawSource(Object& o) : object_(&o) {}

  std::string text() const {
    if (Object* o = object_.Get()) return o->Path();
    return label_;
  }
  operator std::string() const { return text(); }
  bool operator==(const std::string& s) const { return text() == s; }
  bool operator==(const char* s) const { return text() == s; }

 private:
  Ref<Object> object_;
  std::string label_;
};

}  // namespace engine
