#pragma once

#include <cstdint>
#include <string_view>

namespace tasks {

/// Where a task stands. `Pending` is the only status a task leaves; a cancelled task is
/// `Rejected` with an error of the cancellation family.
enum class KiwoTaskStatus : std::int32_t {
    Pending = 0,
    Rejected = 1,
    Resolved = 2,
};

/// The member name: "Pending", "Rejected", "Resolved" (or the number of an unknown value).
std::string_view ToString(KiwoTaskStatus status) noexcept;

}  // namespace tasks
