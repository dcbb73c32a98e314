// A global allocator that counts the allocations made while an `AllocationCounter` lives. Linked
// into the benchmark programs that report heap traffic.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "support/AllocationCounter.h"

namespace benchsupport::detail {

// Both atomics start from constant values, so they are ready before any dynamic initialiser in the
// program calls operator new.
std::atomic<bool> countingAllocations{false};
std::atomic<std::uint64_t> allocationCount{0};

}  // namespace benchsupport::detail

namespace {

void* TryAllocate(std::size_t size, std::size_t alignment) noexcept {
    // malloc(0) may return null, which Allocate would take for exhausted memory, while operator
    // new must give a non-null pointer even for zero bytes.
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 100 bytes at alignment 64 become 163 / 64 * 64 = 128.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* Allocate(std::size_t size, std::size_t alignment) {
    using namespace benchsupport::detail;
    // Counted before the loop, so a request adds one however often it is retried, and also when it
    // fails in the end. Relaxed order is enough because the counter guards no other data.
    if (countingAllocations.load(std::memory_order_relaxed)) allocationCount.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
        if (void* memory = TryAllocate(size, alignment)) return memory;
        // The handler is fetched anew on each round because it may free memory, install another
        // handler or remove itself. With none installed the request ends in bad_alloc.
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

// Catches whatever the handler throws as well as bad_alloc, since an exception leaving a noexcept
// function would end the program.
void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
    try {
        return Allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

constexpr std::size_t DefaultAlignment = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, DefaultAlignment); }
void* operator new[](std::size_t size) { return Allocate(size, DefaultAlignment); }
void* operator new(std::size_t size, std::align_val_t al) { return Allocate(size, static_cast<std::size_t>(al)); }
void* operator new[](std::size_t size, std::align_val_t al) { return Allocate(size, static_cast<std::size_t>(al)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, DefaultAlignment); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size, DefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size, static_cast<std::size_t>(al));
}

// Memory from malloc and from aligned_alloc both goes back through free, so the size and alignment
// passed to the other forms are ignored. Releases leave the count as it is.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }

