/*
 * Pins down the call order of an event, removal by the token that Subscribe returns, and what a
 * handler may change during Invoke.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/Event.h"

namespace util {
namespace {

TEST(Event, CallsSubscribersInOrderUntilTheyUnsubscribe) {
    Event<int> event;
    std::vector<int> calls;
    const auto first = event.Subscribe([&](int v) { calls.push_back(v); });
    event.Subscribe([&](int v) { calls.push_back(v * 10); });
    event.Invoke(1);
    EXPECT_TRUE(event.Unsubscribe(first));
    EXPECT_FALSE(event.Unsubscribe(first));
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<int>{1, 10, 20}));
}

TEST(Event, ChangesDuringInvokeTakeEffectNextTime) {
    Event<> event;
    int added = 0;
    // The first Invoke adds an inner handler without running it; the second runs it once and adds
    // another that waits in turn.
    event.Subscribe([&] { event.Subscribe([&] { ++added; }); });
    event.Invoke();
    EXPECT_EQ(added, 0);
    event.Invoke();
    EXPECT_EQ(added, 1);
    EXPECT_THROW(event.Subscribe(nullptr), ArgumentNullException);
}

}  // namespace
}  // namespace util
