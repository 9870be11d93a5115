#pragma once
// Memory for objects and components: slots carved from large chunks, one free list per size
// class (16-byte steps), so that a scene's components sit next to each other in creation order
// and a pass over them streams through memory instead of jumping between heap blocks. Freed
// slots go back to their list; chunks are kept for the life of the process.
#include <cstddef>

namespace engine::pool {

void* Allocate(std::size_t size);
void Free(void* p, std::size_t size) noexcept;

}  // namespace engine::pool
