#include "tasks/TaskMemory.h"

#include <cstdint>
#include <new>

namespace tasks::detail {

#if defined(__SANITIZE_ADDRESS__)

// Reusing blocks would hide use-after-free errors from the address sanitizer.
void* TaskMemory::Allocate(std::size_t size) { return ::operator new(size); }
void TaskMemory::Free(void* memory, std::size_t) noexcept { ::operator delete(memory); }

#else

namespace {

constexpr std::size_t Granule = 16;
constexpr std::size_t LargestPooled = 512;
constexpr std::size_t Classes = LargestPooled / Granule;
constexpr std::uint32_t MostKeptPerClass = 4096;

struct FreeBlock {
    FreeBlock* next;
};

/// Trivially destructible, so reaching it costs no initialisation check.
struct Pool {
    FreeBlock* heads[Classes];
    std::uint32_t counts[Classes];
    bool closing;   ///< the thread is ending: blocks go back to the global allocator
    bool watched;   ///< the closer that empties the lists at thread exit exists
};

thread_local Pool t_pool{};

/// Returns the kept blocks when the thread ends.
struct PoolCloser {
    ~PoolCloser() {
        t_pool.closing = true;
        for (std::size_t c = 0; c < Classes; ++c) {
            while (FreeBlock* block = t_pool.heads[c]) {
                t_pool.heads[c] = block->next;
                ::operator delete(block);
            }
            t_pool.counts[c] = 0;
        }
    }
};

std::size_t ClassOf(std::size_t size) noexcept { return (size + Granule - 1) / Granule - 1; }

}  // namespace

void* TaskMemory::Allocate(std::size_t size) {
    if (size == 0 || size > LargestPooled) return ::operator new(size);
    const std::size_t c = ClassOf(size);
    if (FreeBlock* block = t_pool.heads[c]) {
        t_pool.heads[c] = block->next;
        --t_pool.counts[c];
        return block;
    }
    if (!t_pool.watched && !t_pool.closing) {
        static thread_local PoolCloser closer;
        t_pool.watched = true;
    }
    return ::operator new((c + 1) * Granule);
}

void TaskMemory::Free(void* memory, std::size_t size) noexcept {
    if (!memory) return;
    if (size == 0 || size > LargestPooled || t_pool.closing || !t_pool.watched) {
        ::operator delete(memory);
        return;
    }
    const std::size_t c = ClassOf(size);
    if (t_pool.counts[c] >= MostKeptPerClass) {
        ::operator delete(memory);
        return;
    }
    auto* block = static_cast<FreeBlock*>(memory);
    block->next = t_pool.heads[c];
    t_pool.heads[c] = block;
    ++t_pool.counts[c];
}

#endif

}  // namespace tasks::detail
