/*
 * Draws a random index for choosing a runner's skin parts.
 */
#include "gameplay/StickmanSkin.h"

#include "engine/core/Random.h"

namespace gameplay {

std::size_t DrawIndex(std::size_t count) {
    return static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(count)));
}

}  // namespace gameplay
