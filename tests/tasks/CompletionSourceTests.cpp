/*
 * Completes tasks through the two kinds of completion source and checks the outcome seen on their
 * task handles. Copies of a source act on one shared task, and a task takes a single outcome: a
 * second attempt raises and changes nothing. The second kind has to be made with Create, because a
 * default-constructed one has no task and refuses its operations.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TaskTestSupport.h"

namespace tasks::testing {
namespace {

constexpr const char* NotInitialized =
    "UnsafeCompletionSource is not initialized. You should call UnsafeCompletionSource.Create to construct it";

TEST(CompletionSource, CompletesItsTaskWithAValueAnErrorOrACancellation) {
    KiwoTaskCompletionSource<> resolved;
    resolved.Resolve();
    EXPECT_EQ(resolved.Task().Status(), KiwoTaskStatus::Resolved);

    KiwoTaskCompletionSource<int> valued;
    // Even a const copy can complete the task, since the source only refers to it.
    const KiwoTaskCompletionSource<int> copy = valued;
    copy.SetValue(4);
    EXPECT_EQ(valued.ResultTask().Result(), 4) << "copies share the task";

    KiwoTaskCompletionSource<> failed;
    const auto error = MakeError("boom");
    failed.SetError(error);
    EXPECT_EQ(ErrorObject(failed.Task().Error()), ErrorObject(error));

    KiwoTaskCompletionSource<> unexplained;
    // Leaving the argument out is allowed and gives a stock message, unlike passing nullptr, which
    // is refused with an ArgumentNullException.
    unexplained.SetError();
    EXPECT_EQ(Message(unexplained.Task().Error()), "Task rejected without reason submission");

    KiwoTaskCompletionSource<int> cancelled;
    cancelled.CancelTask();
    EXPECT_TRUE(Holds<TaskCanceledException>(cancelled.ResultTask().Error()));
}

TEST(CompletionSource, CompletingTwiceRaisesTheStatusErrorEvenForCancelTask) {
    KiwoTaskCompletionSource<> source;
    source.Resolve();
    // Cancelling a finished task is not quietly skipped, so callers that may race with completion
    // must expect this exception.
    EXPECT_EQ(Message(Raised([&] { source.CancelTask(); })), "Expect Task state: Pending but was: Resolved");
    EXPECT_EQ(Message(Raised([&] { source.SetError(); })), "Expect Task state: Pending but was: Resolved");
    EXPECT_EQ(source.Task().Status(), KiwoTaskStatus::Resolved);
}

TEST(CompletionSource, SetErrorWithoutAnErrorNamesEx) {
    KiwoTaskCompletionSource<> source;
    auto unsafe = UnsafeCompletionSource<int>::Create();
    for (const auto& setError : std::vector<std::function<void()>>{[&] { source.SetError(nullptr); },
                                                                    [&] { unsafe.SetError(nullptr); }}) {
        const auto error = Raised(setError);
        EXPECT_TRUE(Holds<util::ArgumentNullException>(error));
        EXPECT_EQ(ParamOf(error), "ex");
    }
    // The null check comes before any change of state, so the task can still be completed
    // properly.
    EXPECT_EQ(source.Task().Status(), KiwoTaskStatus::Pending);
}

TEST(UnsafeCompletionSource, ADefaultHandleRefusesEveryOperation) {
    UnsafeCompletionSource<> untyped;
    UnsafeCompletionSource<int> typed;
    const std::vector<std::function<void()>> operations = {
        [&] { (void)untyped.Task(); },
        [&] { untyped.Resolve(); },
        [&] { untyped.SetError(MakeError("x")); },
        [&] { untyped.SetError(); },
        [&] { untyped.CancelTask(); },
        [&] { (void)typed.ResultTask(); },
        [&] { typed.SetValue(1); },
        [&] { typed.CancelTask(); },
    };
    // The lambdas have no names, so the index in the trace is what tells which operation failed.
    for (std::size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(i);
        const auto error = Raised(operations[i]);
        EXPECT_TRUE(Holds<util::InvalidOperationException>(error));
        EXPECT_EQ(Message(error), NotInitialized);
    }
}

TEST(UnsafeCompletionSource, CreatedHandlesShareTheirTask) {
    auto source = UnsafeCompletionSource<int>::Create();
    const auto copy = source;
    const IKiwoTask<int> task = source.ResultTask();
    copy.SetValue(8);
    EXPECT_EQ(task.Result(), 8);

    auto untyped = UnsafeCompletionSource<>::Create();
    untyped.CancelTask();
    EXPECT_TRUE(IsCancellation(untyped.Task().Error()));
}

}  // namespace
}  // namespace tasks::testing
