#include "engine/ui/DrawList.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
// The current engine's list and the frame it was filled in.
struct FrameDraw {
  DrawList list;
  uint64_t frame = 0;
};
}  // namespace

DrawList& FrameDrawList() {
  Engine& e = Engine::Get();
  FrameDraw& d = e.Service<FrameDraw>();
  if (uint64_t now = e.clock().frameCount; now != d.frame) {
    d.list.Clear();
    d.frame = now;
  }
  return d.list;
}

}  // namespace engine
