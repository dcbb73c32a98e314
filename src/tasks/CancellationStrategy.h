#pragma once

#include <cstdint>

namespace tasks {

/// How `WaitAll` reports failures.
enum class CancellationStrategy : std::int32_t {
    Aggregate = 0,   ///< always an `AggregateException` of the collected errors
    PartCancel = 1,  ///< a plain cancellation when every failure was one, even if some tasks succeeded
    FullCancel = 2,  ///< a plain cancellation only when every task failed and every failure was one
};

}  // namespace tasks
