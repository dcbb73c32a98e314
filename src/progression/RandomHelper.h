#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "util/Errors.h"

namespace progression {

/// Weighted and uniform random choices, drawn from the engine's seeded random source, so a run
/// with the same seed makes the same choices.
class RandomHelper {
public:
    /// An integer in [minInclusive, maxExclusive) from the engine's source; `minInclusive` when
    /// the range is empty. Wide enough for any sum of 32-bit weights.
    static std::int64_t Range(std::int64_t minInclusive, std::int64_t maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<std::int64_t>(minInclusive, maxExclusive - 1)(engine::Random::Generator());
    }

    /// The first index i with r < weights[0] + ... + weights[i], r drawn uniformly in [0, sum);
    /// -1 when none qualifies (no weights, or a sum of zero).
    static int GetIndexByWeight(std::span<const std::int32_t> weights) {
        std::int64_t total = 0;
        for (const std::int32_t weight : weights) total += weight;
        const std::int64_t r = Range(0, total);
        std::int64_t running = 0;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            running += weights[i];
            if (r < running) return static_cast<int>(i);
        }
        return -1;
    }

    /// An item chosen with the probability of its weight over the sum of weights (r drawn in
    /// [0, sum), the first item whose running sum exceeds r). Raises `util::ArgumentNullException`
    /// naming "itemsWithProbability" for an absent list and `std::runtime_error` "Element not
    /// found" when no item qualifies (an empty list, all weights zero).
    template <class T>
    static const T& GetElementByWeight(
        const std::optional<std::vector<std::pair<T, std::int32_t>>>& itemsWithProbability) {
        if (!itemsWithProbability) throw util::ArgumentNullException("itemsWithProbability");
        return GetElementByWeight(*itemsWithProbability);
    }

    /// As above, for a list that is present.
    template <class T>
    static const T& GetElementByWeight(const std::vector<std::pair<T, std::int32_t>>& itemsWithProbability) {
        std::int64_t total = 0;
        for (const auto& item : itemsWithProbability) total += item.second;
        const std::int64_t r = Range(0, total);
        std::int64_t running = 0;
        for (const auto& item : itemsWithProbability) {
            running += item.second;
            if (r < running) return item.first;
        }
        throw std::runtime_error("Element not found");
    }

    /// The element at a uniform index. Raises `util::ArgumentNullException` naming "source" for
    /// an absent sequence and `std::out_of_range` "source is empty" for an empty one.
    template <class T>
    static const T& GetRandomElement(const std::optional<std::vector<T>>& source) {
        if (!source) throw util::ArgumentNullException("source");
        return GetRandomElement(*source);
    }

    /// As above, for a sequence that is present.
    template <class T>
    static const T& GetRandomElement(const std::vector<T>& source) {
        if (source.empty()) throw std::out_of_range("source is empty");
        return source[static_cast<std::size_t>(Range(0, static_cast<std::int64_t>(source.size())))];
    }

    /// Shuffles `list` in place: for each i but the last, swaps it with a uniform j in [i, count).
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        if (list.size() < 2) return;
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            const auto j =
                static_cast<std::size_t>(Range(static_cast<std::int64_t>(i), static_cast<std::int64_t>(list.size())));
            using std::swap;
            swap(list[i], list[j]);
        }
    }
};

}  // namespace progression
