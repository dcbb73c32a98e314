#pragma once

#include <atomic>
#include <cstdint>

namespace benchsupport {

namespace detail {
extern std::atomic<bool> countingAllocations;
extern std::atomic<std::uint64_t> allocationCount;
}  // namespace detail

/// Counts the global heap allocations made while it lives (the program must link
/// `support/CountingAllocator.cpp`, which replaces the global allocator).
class AllocationCounter {
public:
    AllocationCounter() {
        detail::allocationCount.store(0, std::memory_order_relaxed);
        detail::countingAllocations.store(true, std::memory_order_relaxed);
    }
    ~AllocationCounter() { detail::countingAllocations.store(false, std::memory_order_relaxed); }
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    /// The allocations counted so far.
    std::uint64_t Count() const { return detail::allocationCount.load(std::memory_order_relaxed); }
};

}  // namespace benchsupport
