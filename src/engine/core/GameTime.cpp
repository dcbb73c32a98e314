/*
 * Turns real frame spans into scaled game time and adds them up.
 */
#include "engine/core/GameTime.h"

#include <algorithm>
#include <cmath>

#include "util/Errors.h"

namespace engine {

void GameTime::SetScale(float scale) {
    // NaN needs the finite test, as it would pass the comparison with zero.
    if (!std::isfinite(scale) || scale < 0.0f) {
        throw util::ArgumentException("The time scale must be a finite number, not negative", "scale");
    }
    _scale = scale;
}

Duration GameTime::Advance(Duration real) {
    if (real < Duration::zero()) throw util::ArgumentException("Game time can not go back", "real");
    if (_paused) return Duration::zero();
    // Capped before rounding, so a huge scale cannot overflow the integer. At scale 0.5,
    // 16,666,666 ns becomes 8,333,333 ns.
    const double scaled = std::min(static_cast<double>(real.count()) * static_cast<double>(_scale),
                                   static_cast<double>(LongestFrame.count()));
    const Duration delta(static_cast<Duration::rep>(std::llround(scaled)));
    _elapsed += delta;
    return delta;
}

}  // namespace engine
