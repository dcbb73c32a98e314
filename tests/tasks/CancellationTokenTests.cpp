/*
 * Checks what a cancellation source does with the actions registered on its tokens: which run, in
 * what order, and how often. The actions record themselves in local variables, and the test calls
 * `Cancel` and reads the record at once, since they run inside that call. The harder cases change
 * things from within a running action: they dispose registrations, add one, or destroy the source
 * itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TaskTestSupport.h"

namespace tasks::testing {
namespace {

// Registering on such a token is accepted without an error; the action is simply not run.
TEST(CancellationToken, ANoneTokenCanNeverBeCancelled) {
    const CancellationToken none = CancellationToken::None();
    bool ran = false;
    none.Register([&] { ran = true; });
    EXPECT_FALSE(none.CanBeCanceled());
    EXPECT_FALSE(none.IsCancellationRequested());
    EXPECT_FALSE(ran);
}

TEST(CancellationToken, CancelRunsRegistrationsOnceInOrder) {
    CancellationTokenSource source;
    const CancellationToken token = source.Token();
    std::vector<int> order;
    token.Register([&] { order.push_back(1); });
    auto removed = token.Register([&] { order.push_back(2); });
    token.Register([&] {
        order.push_back(3);
        // The token must already read as cancelled while the actions run, not only after `Cancel`
        // returns.
        EXPECT_TRUE(token.IsCancellationRequested());
    });
    removed.Dispose();
    EXPECT_TRUE(token.CanBeCanceled());
    EXPECT_FALSE(token.IsCancellationRequested());

    source.Cancel();
    // The second call must run nothing again: the order stays 1, 3, with 2 left out because it was
    // disposed.
    source.Cancel();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_TRUE(source.IsCancellationRequested());
    EXPECT_TRUE(Holds<OperationCanceledException>(Raised([&] { token.ThrowIfCancellationRequested(); })));

    token.Register([&] { order.push_back(4); });
    EXPECT_EQ(order.back(), 4) << "registering on a cancelled token runs at once";
}

TEST(CancellationToken, ARegistrationDisposedByAnEarlierOneDoesNotRun) {
    CancellationTokenSource source;
    const CancellationToken token = source.Token();
    std::vector<int> order;
    // Declared before the first action, which captures it by reference. The real registration is
    // assigned further down, in time for `Cancel`.
    CancellationTokenRegistration second;
    CancellationTokenRegistration first = token.Register([&] {
        order.push_back(1);
        second.Dispose();
        first.Dispose();  // already running: nothing to remove
    });
    second = token.Register([&] { order.push_back(2); });
    token.Register([&] {
        order.push_back(3);
        token.Register([&] { order.push_back(4); });  // added during Cancel: runs at once
    });
    source.Cancel();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 4}));
}

TEST(CancellationToken, CancelOutlivesASourceDestroyedByOneOfItsRegistrations) {
    auto source = std::make_unique<CancellationTokenSource>();
    const CancellationToken token = source->Token();
    // The first action empties `source`, so the call goes through a plain pointer. That pointer
    // must not be used after `Cancel`; the token still answers, as it does not depend on the
    // source object.
    CancellationTokenSource* raw = source.get();
    bool later = false;
    token.Register([&] { source.reset(); });
    token.Register([&] { later = true; });
    raw->Cancel();
    EXPECT_TRUE(later);
    EXPECT_TRUE(token.IsCancellationRequested());
}

// The error is raised only after the remaining actions have run. A single failure comes out as
// itself, while two are gathered in an AggregateException.
TEST(CancellationToken, AFailingRegistrationDoesNotStopTheOthers) {
    CancellationTokenSource source;
    bool later = false;
    source.Token().Register([] { throw std::runtime_error("registration failed"); });
    source.Token().Register([&] { later = true; });
    EXPECT_EQ(Message(Raised([&] { source.Cancel(); })), "registration failed");
    EXPECT_TRUE(later);

    CancellationTokenSource twice;
    twice.Token().Register([] { throw std::runtime_error("one"); });
    twice.Token().Register([] { throw std::runtime_error("two"); });
    EXPECT_TRUE(Holds<util::AggregateException>(Raised([&] { twice.Cancel(); })));
}

}  // namespace
}  // namespace tasks::testing
