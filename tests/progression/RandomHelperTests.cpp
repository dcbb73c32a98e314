/*
 * Checks the random picks and the shuffle by drawing many times and looking at what came out.
 * Tests whose outcome depends on the draws seed the shared engine::Random first, so a run gives
 * the same result whatever ran before it. Failures are checked by exception type together with the
 * message or parameter name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "progression/RandomHelper.h"
#include "util/Errors.h"

namespace progression {
namespace {

using Weighted = std::vector<std::pair<std::string, std::int32_t>>;

TEST(RandomHelper, IndexByWeightSkipsZeroWeightsAndReportsNone) {
    engine::Random::Seed(7);
    // Each list has at most one positive weight, so the answer is fixed whatever number is drawn:
    // {0, 0, 7, 0} must give 2. An empty or all-zero list gives -1.
    const std::vector<std::pair<std::vector<std::int32_t>, int>> cases = {
        {{}, -1}, {{0, 0}, -1}, {{5}, 0}, {{0, 3}, 1}, {{0, 0, 7, 0}, 2}, {{4, 0}, 0},
    };
    for (const auto& [weights, expected] : cases) {
        for (int draw = 0; draw < 50; ++draw) {
            ASSERT_EQ(RandomHelper::GetIndexByWeight(weights), expected) << "weights of size " << weights.size();
        }
    }
}

TEST(RandomHelper, ElementByWeightFollowsTheWeights) {
    engine::Random::Seed(11);
    // The weights sum to 4, so the expected shares are 1/4 and 3/4. The zero weight sits between
    // the others, where an off-by-one at a boundary would pick it.
    const Weighted items = {{"rare", 1}, {"never", 0}, {"common", 3}};
    std::map<std::string, int> drawn;
    const int draws = 8000;
    for (int i = 0; i < draws; ++i) ++drawn[RandomHelper::GetElementByWeight(items)];
    EXPECT_EQ(drawn["never"], 0);
    // The standard deviation of this share is about 0.005 over 8000 draws, so 0.03 leaves room for
    // chance but not for a wrong weight.
    EXPECT_NEAR(drawn["rare"] / double(draws), 0.25, 0.03);
    EXPECT_NEAR(drawn["common"] / double(draws), 0.75, 0.03);
}

TEST(RandomHelper, WeightsWhoseSumPassesTheIntRangeStillDrawBoth) {
    engine::Random::Seed(3);
    // The sum is 4294967294, which would wrap to -2 in 32 signed bits, so the total needs a wider
    // type.
    const Weighted items = {{"first", INT32_MAX}, {"second", INT32_MAX}};
    std::set<std::string> drawn;
    for (int i = 0; i < 200; ++i) drawn.insert(RandomHelper::GetElementByWeight(items));
    EXPECT_EQ(drawn, (std::set<std::string>{"first", "second"}));
}

TEST(RandomHelper, ElementByWeightErrors) {
    const std::optional<Weighted> absent;
    try {
        RandomHelper::GetElementByWeight(absent);
        // FAIL records the failure and returns from the test; it throws nothing, so the catch
        // below cannot hide it.
        FAIL() << "an absent list was accepted";
    } catch (const util::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "itemsWithProbability");
    }
    for (const Weighted& items : {Weighted{}, Weighted{{"a", 0}, {"b", 0}}}) {
        try {
            RandomHelper::GetElementByWeight(std::optional<Weighted>(items));
            FAIL() << "a list of " << items.size() << " without weight gave an element";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Element not found");
        }
    }
}

TEST(RandomHelper, RandomElementReachesEveryElementAndRefusesNone) {
    engine::Random::Seed(5);
    const std::vector<int> source = {10, 20, 30, 40};
    std::set<int> drawn;
    for (int i = 0; i < 400; ++i) drawn.insert(RandomHelper::GetRandomElement(source));
    EXPECT_EQ(drawn, (std::set<int>{10, 20, 30, 40}));

    try {
        RandomHelper::GetRandomElement(std::optional<std::vector<int>>());
        FAIL() << "an absent source was accepted";
    } catch (const util::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "source");
    }
    try {
        RandomHelper::GetRandomElement(std::vector<int>{});
        FAIL() << "an empty source gave an element";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "source is empty");
    }
}

TEST(RandomHelper, ShuffleGivesEveryOrderAndRepeatsWithTheSeed) {
    engine::Random::Seed(9);
    std::set<std::vector<char>> orders;
    for (int i = 0; i < 600; ++i) {
        // The list is rebuilt each time so that every order comes from a single shuffle. Shuffling
        // one list on and on could reach all six orders even if one shuffle could not.
        std::vector<char> list = {'a', 'b', 'c'};
        RandomHelper::Shuffle(list);
        orders.insert(list);
    }
    // A shuffle that never leaves an element in place, or skips the last swap, misses some.
    EXPECT_EQ(orders.size(), 6u);

    const auto shuffledWithSeed = [](std::uint64_t seed) {
        engine::Random::Seed(seed);
        std::vector<int> list = {1, 2, 3, 4, 5, 6, 7, 8};
        RandomHelper::Shuffle(list);
        return list;
    };
    const std::vector<int> once = shuffledWithSeed(42);
    EXPECT_EQ(shuffledWithSeed(42), once);
    // Sorting a copy back to 1 to 8 shows that no element was lost or doubled.
    std::vector<int> sorted = once;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    std::vector<int> single = {1};
    std::vector<int> none;
    RandomHelper::Shuffle(single);
    RandomHelper::Shuffle(none);
    EXPECT_EQ(single, std::vector<int>{1});
}

}  // namespace
}  // namespace progression
