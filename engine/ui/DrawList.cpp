#include "engine/ui/DrawList.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace engine {

DrawList& FrameDrawList() {
  static DrawList list;
  static uint64_t frame = 0;
  // An engine keeps a copy of this token in one of its hooks; when the engine goes, the copy
  // goes with it, so a new engine (even at the same address) is noticed by the count.
  static auto token = std::make_shared<char>(0);
  Engine* e = Engine::TryGet();
  if (!e) return list;
  bool newEngine = token.use_count() == 1;
  if (newEngine) {
    auto copy = token;
    e->OnFrameEnd([copy] {});
  }
  uint64_t now = e->clock().frameCount;
  if (newEngine || now != frame) {
    list.Clear();
    frame = now;
  }
  return list;
}

}  // namespace engine
