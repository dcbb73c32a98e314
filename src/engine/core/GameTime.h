#pragma once

#include "engine/core/Clock.h"

namespace engine {

/// The time the game runs on, next to the clock's monotonic (real) time: it starts at zero, moves
/// with the frames at a time scale and stands still while the game is paused. Everything that is
/// part of play reads it: the task library's delays and time-outs, the race timer, and (through
/// the engine's scaled frame time) fixed steps, tweens, animation and particles. What must keep
/// counting while paused (a frame-rate counter, the UI's own pace) reads the real time instead.
///
/// The frame driver advances it once per frame; on the simulated clock it is as deterministic as
/// the clock itself.
class GameTime {
public:
    /// The most game time one frame can cover, however large the scale.
    static constexpr Duration LongestFrame = std::chrono::hours(1);

    /// Game time since the start; never goes back.
    Duration Elapsed() const noexcept { return _elapsed; }

    /// How fast game time runs against real time: 1 as fast, 0.5 half as fast, 0 not at all.
    float Scale() const noexcept { return _scale; }
    /// Sets the scale; a negative or non-finite scale raises `util::ArgumentException`.
    void SetScale(float scale);

    /// While paused, game time stands still whatever the scale.
    bool Paused() const noexcept { return _paused; }
    void SetPaused(bool paused) noexcept { _paused = paused; }

    /// Moves game time on for a frame that covered `real` (not negative) and returns the game
    /// time that frame covers: zero while paused, else `real` times the scale, rounded to the
    /// nanosecond and at most `LongestFrame`.
    Duration Advance(Duration real);

private:
    Duration _elapsed{0};
    float _scale = 1.0f;
    bool _paused = false;
};

}  // namespace engine
