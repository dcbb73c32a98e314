#pragma once

#include <cstddef>

namespace tasks::detail {

/// Memory of task objects (and of flow frames, which hold their task). Tasks are made and freed
/// at a high rate, almost all of a few small sizes, so freed blocks are kept per size class on a
/// per-thread list and handed out again. Larger objects, and every object in sanitizer builds,
/// go straight to the global allocator.
class TaskMemory {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* memory, std::size_t size) noexcept;
};

}  // namespace tasks::detail
