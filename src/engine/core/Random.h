#pragma once

#include <cstdint>
#include <random>

namespace engine {

/// The engine's one random source. Seeded once per run (`--seed`), so a headless run repeats
/// exactly; everything random in the game draws from it.
class Random {
public:
    static void Seed(std::uint64_t seed) { Generator().seed(seed); }

    /// An integer in [minInclusive, maxExclusive); `minInclusive` when the range is empty.
    static int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Generator());
    }

    /// A number in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(Generator());
    }

    /// A number in [0, 1].
    static float Value() { return Range(0.0f, 1.0f); }

    static std::mt19937_64& Generator() {
        static std::mt19937_64 generator(1);
        return generator;
    }
};

}  // namespace engine
