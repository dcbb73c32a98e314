#pragma once

#include <cstdint>

namespace engine::tween {

/// What a looping tween does at the end of each loop.
enum class LoopType : std::uint8_t {
    /// Starts again from the start value.
    Restart,
    /// Plays backwards, then forwards again.
    Yoyo,
    /// Starts again from where the loop ended, moving by the same change each loop.
    Incremental,
};

}  // namespace engine::tween
