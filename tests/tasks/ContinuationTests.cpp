/*
 * Chains callbacks onto tasks and checks when they run, how the new task ends and how long
 * everything stays alive. A value or error moves down a chain inside the call that completes the
 * first task: Then callbacks run on success, Catch callbacks on failure, and a callback that
 * returns a task makes the chain wait for it. A continuation can be completed only by what it
 * waits for, apart from disposal, which rejects it. Shared pointer counts show when callbacks are
 * freed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TaskTestSupport.h"

namespace tasks::testing {
namespace {

TEST(Continuation, ThenOverARejectedTaskSkipsTheCallbackAndKeepsTheErrorObject) {
    const auto error = MakeError("boom");
    bool called = false;
    const auto continuation = KiwoTasksUtilities::GetTaskWithError(error).Then([&] { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(continuation.Status(), KiwoTaskStatus::Rejected);
    EXPECT_EQ(ErrorObject(continuation.Error()), ErrorObject(error));
}

// Each row starts from a completed task, so the callback alone decides the ending. Raising an
// error and returning a task rejected with it look the same from outside: both end Rejected with
// "callback failed". Returning an empty handle is turned into an error, as there would be nothing
// to wait for.
TEST(Continuation, TheCallbackDecidesHowTheContinuationEnds) {
    const auto raised = MakeError("callback failed");
    struct Case {
        const char* name;
        std::function<IKiwoTask<>()> callback;
        KiwoTaskStatus status;
        std::string message;
    };
    const Case cases[] = {
        {"returns a resolved task", [] { return KiwoTasksUtilities::CompletedTask(); }, KiwoTaskStatus::Resolved, ""},
        {"returns no task", [] { return IKiwoTask<>(); }, KiwoTaskStatus::Rejected,
         "Continuation callback returns null task!"},
        {"raises", [&]() -> IKiwoTask<> { std::rethrow_exception(raised); }, KiwoTaskStatus::Rejected,
         "callback failed"},
        {"returns a rejected task", [&] { return KiwoTasksUtilities::GetTaskWithError(raised); },
         KiwoTaskStatus::Rejected, "callback failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto continuation = KiwoTasksUtilities::CompletedTask().Then(c.callback);
        // Everything was complete: the continuation is complete when Then returns.
        EXPECT_EQ(continuation.Status(), c.status);
        EXPECT_EQ(Message(continuation.Error()), c.message);
    }
    // The table compares messages only, so the exception type and the identity of the error object
    // are checked here.
    const auto nullTask = KiwoTasksUtilities::CompletedTask().Then([] { return IKiwoTask<>(); });
    EXPECT_TRUE(Holds<util::NullReferenceException>(nullTask.Error()));
    const auto failing = KiwoTasksUtilities::CompletedTask().Then([&]() -> IKiwoTask<> { std::rethrow_exception(raised); });
    EXPECT_EQ(ErrorObject(failing.Error()), ErrorObject(raised));
}

TEST(Continuation, ThenWaitsForTheTaskItsCallbackReturns) {
    KiwoTaskCompletionSource<> first;
    KiwoTaskCompletionSource<int> second;
    const auto continuation = first.Task().Then([&] { return second.ResultTask(); });
    // This runs the callback, but the continuation now depends on the task it returned and stays
    // pending until that one has its value.
    first.Resolve();
    EXPECT_EQ(continuation.Status(), KiwoTaskStatus::Pending);
    second.SetValue(9);
    EXPECT_EQ(continuation.Result(), 9);
}

TEST(Continuation, CatchObserverSeesTheFailureButDoesNotRecover) {
    const auto error = MakeError("boom");
    const void* seen = nullptr;
    // This callback returns nothing, so it can only watch: the continuation is still rejected with
    // the same error object. To recover, a Catch callback has to return a task, as the next test
    // does.
    const auto afterFailure = KiwoTasksUtilities::GetTaskWithError(error).Catch(
        [&](const std::exception_ptr& e) { seen = ErrorObject(e); });
    EXPECT_EQ(seen, ErrorObject(error));
    EXPECT_EQ(afterFailure.Status(), KiwoTaskStatus::Rejected);
    EXPECT_EQ(ErrorObject(afterFailure.Error()), ErrorObject(error));

    bool called = false;
    const auto afterSuccess =
        KiwoTasksUtilities::CompletedTask().Catch([&](const std::exception_ptr&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(afterSuccess.Status(), KiwoTaskStatus::Resolved);
}

TEST(Continuation, CatchWithATaskTakesOver) {
    const auto recovered = KiwoTasksUtilities::GetTaskWithError(MakeError("boom")).Catch(
        [](const std::exception_ptr&) { return KiwoTasksUtilities::CompletedTask(); });
    EXPECT_EQ(recovered.Status(), KiwoTaskStatus::Resolved);

    // A typed task needs a typed replacement from its Catch callback; here the failure turns into
    // the value -1.
    const auto typed = KiwoTasksUtilities::GetTaskWithError<int>(MakeError("boom")).Catch(
        [](const std::exception_ptr&) { return KiwoTasksUtilities::GetCompletedTask(-1); });
    EXPECT_EQ(typed.Result(), -1);
}

TEST(Continuation, TypedCatchPassesTheValueThroughOnSuccess) {
    bool called = false;
    const auto continuation = KiwoTasksUtilities::GetCompletedTask(5).Catch([&](const std::exception_ptr&) {
        called = true;
        return KiwoTasksUtilities::GetCompletedTask(0);
    });
    EXPECT_FALSE(called);
    EXPECT_EQ(continuation.Result(), 5);

    // CatchResult is the watching form that keeps the result type: 6 passes through on success,
    // and a failure stays a failure after the callback has seen it.
    const auto observed = KiwoTasksUtilities::GetCompletedTask(6).CatchResult([&](const std::exception_ptr&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(observed.Result(), 6);

    const auto error = MakeError("boom");
    const auto observedFailure = KiwoTasksUtilities::GetTaskWithError<int>(error).CatchResult(
        [&](const std::exception_ptr&) { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(ErrorObject(observedFailure.Error()), ErrorObject(error));
}

// The error passes over "then 1" and "then 2" without running them. The catch returns a completed
// task, which ends the failure, so "then 3" runs as after any success.
TEST(Continuation, AFailureSkipsThenCallbacksUntilTheFirstCatch) {
    KiwoTaskCompletionSource<> source;
    std::vector<std::string> calls;
    const auto error = MakeError("boom");
    const auto end = source.Task()
                         .Then([&] { calls.push_back("then 1"); })
                         .Then([&] { calls.push_back("then 2"); })
                         .Catch([&](const std::exception_ptr&) {
                             calls.push_back("catch");
                             return KiwoTasksUtilities::CompletedTask();
                         })
                         .Then([&] { calls.push_back("then 3"); });
    source.SetError(error);
    EXPECT_EQ(calls, (std::vector<std::string>{"catch", "then 3"}));
    EXPECT_EQ(end.Status(), KiwoTaskStatus::Resolved);
}

// Done and ThenResult hand on the value they were given, while Then replaces it with the result of
// the returned task. With 21 both observers see 21, the next step makes 42 and the last one "42!".
// The second chain hangs on the same source and is completed by the same SetValue.
TEST(Continuation, TypedChainsCarryValues) {
    KiwoTaskCompletionSource<int> source;
    std::vector<std::string> seen;
    const IKiwoTask<std::string> text =
        source.ResultTask()
            .Done([&](int v) { seen.push_back("done " + std::to_string(v)); })
            .ThenResult([&](int v) { seen.push_back("then " + std::to_string(v)); })
            .Then([](int v) { return KiwoTasksUtilities::GetCompletedTask(v * 2); })
            .Then([](int v) { return KiwoTasksUtilities::GetCompletedTask(std::to_string(v) + "!"); });
    const IKiwoTask<> untyped = source.ResultTask().Then([](int) { return KiwoTasksUtilities::CompletedTask(); });
    source.SetValue(21);
    EXPECT_EQ(seen, (std::vector<std::string>{"done 21", "then 21"}));
    EXPECT_EQ(text.Result(), "42!");
    EXPECT_EQ(untyped.Status(), KiwoTaskStatus::Resolved);
}

TEST(Continuation, CompletesOnlyThroughItsOwnWait) {
    KiwoTaskCompletionSource<> source;
    const IKiwoTask<> continuation = source.Task().Then([] {});
    // Reaching through the handle to complete a continuation raises and leaves it pending, so the
    // antecedent can still complete it further down.
    EXPECT_EQ(Message(Raised([&] { continuation.Get()->Resolve(); })), "Impossible to resolve continuation task");
    EXPECT_EQ(continuation.Status(), KiwoTaskStatus::Pending);

    KiwoTaskCompletionSource<int> typedSource;
    const auto typed = typedSource.ResultTask().ThenResult([](int) {});
    EXPECT_EQ(Message(Raised([&] { typed.Get()->SetValue(1); })), "Impossible to set value for continuation task");
    EXPECT_EQ(Message(Raised([&] { typed.Get()->Resolve(); })), "Impossible to resolve continuation task");
    EXPECT_EQ(typed.Status(), KiwoTaskStatus::Pending);
    source.Resolve();
    typedSource.SetValue(3);
    EXPECT_EQ(continuation.Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(typed.Result(), 3);
}

// Disposal ends the continuation at once but does not unsubscribe it. The cost falls on whoever
// completes the antecedent later: the exception comes out of that Resolve call, although the
// completing code did nothing wrong itself.
TEST(Continuation, DisposingAPendingContinuationRejectsItAndTheLateAntecedentIsRefused) {
    KiwoTaskCompletionSource<> source;
    bool called = false;
    const auto continuation = source.Task().Then([&] { called = true; });
    continuation.Dispose();
    EXPECT_TRUE(Holds<util::ObjectDisposedException>(continuation.Error()));
    // The continuation stays subscribed; when the antecedent completes it objects.
    EXPECT_EQ(Message(Raised([&] { source.Resolve(); })), "Cannot perform operation in Rejected status");
    EXPECT_FALSE(called);

    KiwoTaskCompletionSource<int> typedSource;
    const auto typed = typedSource.ResultTask().ThenResult([](int) {});
    typed.Dispose();
    EXPECT_TRUE(Holds<util::ObjectDisposedException>(typed.Error()));
}

TEST(Continuation, MissingArgumentsAreNamed) {
    KiwoTaskCompletionSource<int> source;
    const IKiwoTask<> task = source.ResultTask();
    // An empty std::function is refused when the callback is attached, so the exception reaches
    // the caller of Then and does not hide in a rejected continuation.
    EXPECT_EQ(ParamOf(Raised([&] { task.Then(std::function<void()>()); })), "onResolved");
    EXPECT_EQ(ParamOf(Raised([&] { task.Catch(std::function<void(const std::exception_ptr&)>()); })), "onCatch");
    EXPECT_EQ(ParamOf(Raised([&] { source.ResultTask().ThenResult(std::function<void(int)>()); })), "onResolved");
    EXPECT_EQ(ParamOf(Raised([&] { ContinuationTaskFromKiwoTask<>::Create(IKiwoTask<>(), [] { return IKiwoTask<>(); }, false); })),
              "currentKiwoTask");
    // The untyped and typed Create functions use different parameter names, so the expected
    // strings cannot be shared between them.
    EXPECT_EQ(ParamOf(Raised([&] { ContinuationTaskFromKiwoTask<>::Create(task, nullptr, false); })), "nextAction");
    EXPECT_EQ(ParamOf(Raised([&] {
                  ContinuationTaskFromKiwoTask<int>::Create(IKiwoTask<>(), [] { return IKiwoTask<int>(); });
              })),
              "currentTask");
    EXPECT_EQ(ParamOf(Raised([&] { ContinuationTaskFromKiwoTask<int>::Create(task, nullptr); })),
              "continuationTaskCallback");
}

// The length is the point: if each link completed the next through nested calls, 10,000 links
// could exhaust the stack. The loop also drops its handle to every earlier link, so the chain has
// to keep itself alive through its subscriptions.
TEST(Continuation, AChainOfTenThousandThensResolvesInOrder) {
    KiwoTaskCompletionSource<> source;
    std::vector<int> order;
    order.reserve(10'000);
    IKiwoTask<> last = source.Task();
    for (int i = 0; i < 10'000; ++i) {
        last = last.Then([&order, i] { order.push_back(i); });
    }
    source.Resolve();
    // These are ASSERTs because the loop below indexes order and must not run on a short vector.
    ASSERT_EQ(last.Status(), KiwoTaskStatus::Resolved);
    ASSERT_EQ(order.size(), 10'000u);
    for (int i = 0; i < 10'000; ++i) ASSERT_EQ(order[i], i);
}

// The use count of the captured pointer acts as a probe: every living callback holds a copy, so a
// count of 1 means that all of them are gone. The handles returned by Then are dropped at once,
// which leaves the source's task to keep the continuations alive.
TEST(Continuation, ContinuationsNobodyHoldsStillRunAndAreFreedAfterwards) {
    auto captured = std::make_shared<int>(0);
    int runs = 0;
    {
        KiwoTaskCompletionSource<int> source;
        source.ResultTask().Then([captured, &runs](int) {
            ++runs;
            return KiwoTasksUtilities::GetCompletedTask(1);
        });
        source.ResultTask().ThenResult([captured, &runs](int) { ++runs; }).Then([captured, &runs] { ++runs; });
        source.SetValue(0);
        // One run comes from the first chain and two from the second, its ThenResult and its Then.
        // The source is still in scope, so the count that follows shows release by running, not by
        // destruction.
        EXPECT_EQ(runs, 3);
        EXPECT_EQ(captured.use_count(), 1) << "callbacks are released once they ran";
    }
    {
        // A chain over a task that never completes is freed with it: nothing refers back.
        KiwoTaskCompletionSource<int> never;
        never.ResultTask().ThenResult([captured](int) {}).Catch([captured](const std::exception_ptr&) {});
        EXPECT_GT(captured.use_count(), 1);
    }
    // Leaving the block destroyed the source. If a continuation and its antecedent held each
    // other, the count would stay above 1 here.
    EXPECT_EQ(captured.use_count(), 1);
    {
        // So is a continuation waiting on a returned task that can never complete.
        KiwoTaskCompletionSource<int> second;
        // The first callback runs at once, as its antecedent is complete, so the chain is already
        // waiting on second when the handles are dropped.
        KiwoTasksUtilities::CompletedTask().Then([&second] { return second.ResultTask(); }).Done([captured](int) {});
        EXPECT_GT(captured.use_count(), 1);
    }
    EXPECT_EQ(captured.use_count(), 1);
}

}  // namespace
}  // namespace tasks::testing
