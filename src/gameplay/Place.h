#pragma once

#include <cstdint>

namespace gameplay {

/// A runner's finishing place; `NotFinished` until it crosses the finish.
enum class Place : std::int32_t {
    NotFinished = 0,
    First = 1,
    Second = 2,
    Third = 3,
    Fourth = 4,
    Fifth = 5,
};

}  // namespace gameplay
