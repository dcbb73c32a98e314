/*
 * Exercises a callable wrapper with small and large captures, empty sources and mutable state,
 * reading a shared_ptr's use count to see when captures are released.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "util/SmallFunction.h"

namespace util {
namespace {

TEST(SmallFunction, CallsSmallAndLargeCallablesAndFreesTheirCaptures) {
    auto token = std::make_shared<int>(5);
    std::array<char, 64> large{};
    large[0] = 2;
    {
        SmallFunction<int(int)> small([token](int x) { return x + *token; });
        SmallFunction<int(int)> big([token, large](int x) { return x * large[0]; });
        EXPECT_EQ(small(1), 6);
        EXPECT_EQ(big(4), 8);
        // The token itself and one copy in each wrapper make 3.
        EXPECT_EQ(token.use_count(), 3);

        SmallFunction<int(int)> moved = std::move(big);
        EXPECT_FALSE(big);
        EXPECT_EQ(moved(5), 10);
        // Assignment destroys the old capture of small, so the count falls from 3 to 2: token and
        // the copy that came from big.
        small = std::move(moved);
        EXPECT_EQ(small(1), 2);
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST(SmallFunction, EmptyWrappersStayEmpty) {
    EXPECT_FALSE(SmallFunction<void()>());
    EXPECT_FALSE(SmallFunction<void()>(nullptr));
    EXPECT_FALSE(SmallFunction<void()>(std::function<void()>()));
    void (*none)() = nullptr;
    EXPECT_FALSE(SmallFunction<void()>(none));
    EXPECT_TRUE(IsEmptyCallable(std::function<void()>()));
    EXPECT_FALSE(IsEmptyCallable([] {}));
}

TEST(SmallFunction, MutableCallablesKeepTheirState) {
    // n lives in the stored callable, so the calls give 1, then 2.
    SmallFunction<int()> counter([n = 0]() mutable { return ++n; });
    counter();
    EXPECT_EQ(counter(), 2);
}

}  // namespace
}  // namespace util
