#pragma once

#include <cstdint>

namespace gameplay {

/// Why a race ended for the player, as the game-over screens tell it.
enum class GameOverStatus : std::int32_t {
    /// The runner died.
    Died = 0,
    /// The level time ran out.
    TimeOut = 1,
    /// The runner crossed the finish.
    Finished = 2,
};

}  // namespace gameplay
