#include "engine/core/Pool.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DRIVE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(DRIVE_ASAN)
#include <sanitizer/asan_interface.h>
#define DRIVE_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define DRIVE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define DRIVE_POISON(p, n) ((void)(p), (void)(n))
#define DRIVE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine::pool {
namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kLargest = 1024;  // bigger blocks come from the heap
constexpr std::size_t kClasses = kLargest / kStep;
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::align_val_t kChunkAlign{64};

struct FreeSlot {
  FreeSlot* next;
};

struct SizeClass {
  FreeSlot* free = nullptr;
  std::vector<void*> chunks;
};

struct Pools {
  std::mutex mutex;  // objects are made on the main thread; the lock only keeps a stray one safe
  SizeClass classes[kClasses];
};

// Never destroyed: a slot may be freed by a static's destructor at process exit.
Pools& All() {
  static Pools* p = new Pools;
  return *p;
}

std::size_t ClassOf(std::size_t size) { return (size + kStep - 1) / kStep - 1; }

void Grow(SizeClass& c, std::size_t slotBytes) {
  std::size_t count = std::max<std::size_t>(16, kChunkBytes / slotBytes);
  auto* chunk = static_cast<char*>(::operator new(count * slotBytes, kChunkAlign));
  c.chunks.push_back(chunk);
  // Threaded back to front, so slots are handed out in address order.
  for (std::size_t i = count; i-- > 0;) {
    auto* s = reinterpret_cast<FreeSlot*>(chunk + i * slotBytes);
    s->next = c.free;
    c.free = s;
    DRIVE_POISON(s, slotBytes);
  }
}

}  // namespace

void* Allocate(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kLargest) return ::operator new(size);
  const std::size_t slotBytes = (ClassOf(size) + 1) * kStep;
  Pools& p = All();
  std::lock_guard lock(p.mutex);
  SizeClass& c = p.classes[ClassOf(size)];
  if (!c.free) Grow(c, slotBytes);
  FreeSlot* s = c.free;
  DRIVE_UNPOISON(s, slotBytes);
  c.free = s->next;
  return s;
}

void Free(void* ptr, std::size_t size) noexcept {
  if (!ptr) return;
  if (size == 0) size = 1;
  if (size > kLargest) return ::operator delete(ptr);
  const std::size_t slotBytes = (ClassOf(size) + 1) * kStep;
  Pools& p = All();
  std::lock_guard lock(p.mutex);
  SizeClass& c = p.classes[ClassOf(size)];
  auto* s = static_cast<FreeSlot*>(ptr);
  s->next = c.free;
  c.free = s;
  // The sanitizer build still reports a use of freed memory.
  DRIVE_POISON(s, slotBytes);
}

}  // namespace engine::pool

#include "engine/core/Ref.h"

namespace engine {
void* Tracked::operator new(std::size_t size) { return pool::Allocate(size); }
void Tracked::operator delete(void* p, std::size_t size) noexcept { pool::Free(p, size); }
}  // namespace engine
