/*
 * Looks up map members and names the kind held; KindName switches on the variant's index, so its
 * cases must follow the order of the alternatives.
 */
#include "engine/core/Value.h"

namespace engine {

const Value* Value::Find(const std::string& key) const {
  if (!isMap()) return nullptr;
  auto& m = map();
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

std::string Value::KindName() const {
  switch (v.index()) {
    case 0: return "null";
    case 1: return "flag";
    case 2: return "whole number";
    case 3: return "number";
    case 4: return "text";
    case 5: return "list";
    default: return "object";
  }
}

}  // namespace engine
