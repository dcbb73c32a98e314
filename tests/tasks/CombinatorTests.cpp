/*
 * Combines, shares, times and wraps tasks, then checks how the results end. The tests complete
 * tasks by hand through completion sources and read status, result or error straight after, so
 * they rely on an outcome travelling within the completing call. Calls that must be refused run
 * inside Raised, which hands the exception back. Errors are often compared by object address, to
 * show that the same exception is passed on. The timeout tests step the frames of a fixture by
 * hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TaskTestSupport.h"

namespace tasks::testing {
namespace {

using namespace std::chrono_literals;
using OrTimeoutTest = TasksTest;

// Returns the addresses of the inner errors in the order the aggregate holds them. Another kind of
// error gives an empty list, so a comparison fails with a readable difference instead of throwing.
std::vector<const void*> InnerErrorObjects(const std::exception_ptr& error) {
    std::vector<const void*> objects;
    // Rethrowing a null exception_ptr is undefined behaviour, so a task without an error must
    // leave here.
    if (!error) return objects;
    try {
        std::rethrow_exception(error);
    } catch (const util::AggregateException& aggregate) {
        for (const auto& inner : aggregate.InnerExceptions()) objects.push_back(ErrorObject(inner));
    } catch (...) {
    }
    return objects;
}

TEST(SharedTasks, AreCreatedOnceAndNeverStoreHandlers) {
    EXPECT_EQ(KiwoTasksUtilities::CompletedTask(), KiwoTasksUtilities::CompletedTask());
    EXPECT_EQ(KiwoTasksUtilities::CompletedTask().Status(), KiwoTaskStatus::Resolved);
    EXPECT_TRUE(Holds<TaskCanceledException>(KiwoTasksUtilities::CanceledTask().Error()));
    EXPECT_EQ(KiwoTasksUtilities::GetCanceledTask<int>(), KiwoTasksUtilities::GetCanceledTask<int>());
    // The cast to the untyped base makes handles of different result types comparable; these two
    // types do not share a cancelled task.
    EXPECT_NE(static_cast<const IKiwoTask<>&>(KiwoTasksUtilities::GetCanceledTask<int>()),
              static_cast<const IKiwoTask<>&>(KiwoTasksUtilities::GetCanceledTask<std::string>()));
    EXPECT_TRUE(IsCancellation(KiwoTasksUtilities::GetCanceledTask<std::string>().Error()));

    bool failed = false;
    // The task is already rejected, so the handler runs inside Fail and the flag can be read on
    // the next line.
    KiwoTasksUtilities::CanceledTask().Fail([&](const std::exception_ptr&) { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_EQ(KiwoTasksUtilities::GetCompletedTask(std::string("x")).Result(), "x");
    EXPECT_TRUE(Holds<util::ArgumentNullException>(Raised([] { KiwoTasksUtilities::GetTaskWithError(nullptr); })));
}

TEST(Sequence, WaitsInOrderAndFailsWithTheFirstFailureInOrder) {
    KiwoTaskCompletionSource<> a, b, c;
    const auto sequence = KiwoTasksUtilities::Sequence(a.Task(), b.Task(), c.Task());
    c.SetError(MakeError("third"));
    b.SetError(MakeError("second"));
    EXPECT_EQ(sequence.Status(), KiwoTaskStatus::Pending) << "the first task still runs";
    // Resolving a moves the sequence on to b, which has already failed, so it ends with "second"
    // inside this call. The earlier "third" from c goes unreported.
    a.Resolve();
    EXPECT_EQ(Message(sequence.Error()), "second");

    KiwoTaskCompletionSource<> x, y;
    const auto ok = KiwoTasksUtilities::Sequence(std::vector<IKiwoTask<>>{x.Task(), y.Task()});
    y.Resolve();
    x.Resolve();
    EXPECT_EQ(ok.Status(), KiwoTaskStatus::Resolved);

    EXPECT_EQ(KiwoTasksUtilities::Sequence(x.Task()), x.Task()) << "one task is the task itself";
}

// An empty Sequence raises, whereas an empty WaitAll resolves and an empty WaitAny stays pending.
// An absent element raises from the call itself, even behind a completed first task.
TEST(Sequence, RefusesEmptyCollectionsAndAbsentElements) {
    EXPECT_TRUE(Holds<util::InvalidOperationException>(
        Raised([] { KiwoTasksUtilities::Sequence(std::vector<IKiwoTask<>>{}); })));
    EXPECT_EQ(ArgumentErrorOf(Raised([] { KiwoTasksUtilities::Sequence(KiwoTasksUtilities::CompletedTask(), IKiwoTask<>()); })),
              (ArgumentErrorInfo{"One of task element is null", "tasksCollection"}));
}

TEST(WaitAll, ResolvesWhenEveryTaskResolved) {
    EXPECT_EQ(KiwoTasksUtilities::WaitAll(std::vector<IKiwoTask<>>{}).Status(), KiwoTaskStatus::Resolved);
    KiwoTaskCompletionSource<> a;
    KiwoTaskCompletionSource<int> b;
    const auto all = KiwoTasksUtilities::WaitAll(a.Task(), b.ResultTask(), KiwoTasksUtilities::CompletedTask());
    a.Resolve();
    EXPECT_EQ(all.Status(), KiwoTaskStatus::Pending);
    b.SetValue(1);
    EXPECT_EQ(all.Status(), KiwoTaskStatus::Resolved);
    // The combined task has already resolved here, yet the refusal is about resolving it from
    // outside and not about its status.
    EXPECT_EQ(Message(Raised([&] { all.Get()->Resolve(); })), "ThenAllKiwoTask cannot be resolved");
}

// Fixes the order of inner errors, which is not arrival order. With two failures the later comes
// first, {e2, e1}; a third goes to the end, {e2, e1, e3}. Readers must not take the first for the
// oldest.
TEST(WaitAll, AggregatesErrorsNewestFirstAfterTheSecond) {
    const auto e1 = MakeError("e1");
    const auto e2 = MakeError("e2");
    const auto e3 = MakeError("e3");
    KiwoTaskCompletionSource<> a, b, c;
    const auto two = KiwoTasksUtilities::WaitAll(a.Task(), b.Task());
    const auto three = KiwoTasksUtilities::WaitAll(a.Task(), b.Task(), c.Task());
    a.SetError(e1);
    b.SetError(e2);
    EXPECT_EQ(InnerErrorObjects(two.Error()), (std::vector<const void*>{ErrorObject(e2), ErrorObject(e1)}));
    EXPECT_EQ(three.Status(), KiwoTaskStatus::Pending);
    c.SetError(e3);
    EXPECT_EQ(InnerErrorObjects(three.Error()),
              (std::vector<const void*>{ErrorObject(e2), ErrorObject(e1), ErrorObject(e3)}));

    const auto single = KiwoTasksUtilities::WaitAll(KiwoTasksUtilities::GetTaskWithError(e1));
    EXPECT_EQ(InnerErrorObjects(single.Error()), std::vector<const void*>{ErrorObject(e1)});
}

// Each row waits on a cancelled task plus one that succeeds or is cancelled too. Aggregate wraps
// cancellations even when both are cancelled. PartCancel reports a plain cancellation although the
// other task succeeded. FullCancel needs both cancelled: {cancelled, completed} gives an
// AggregateException, {cancelled, cancelled} a TaskCanceledException.
TEST(WaitAll, StrategiesDecideWhenCancellationsAreReportedPlainly) {
    struct Case {
        CancellationStrategy strategy;
        bool oneSucceeds;
        bool plainCancellation;
    };
    const Case cases[] = {
        {CancellationStrategy::Aggregate, false, false},  {CancellationStrategy::PartCancel, true, true},
        {CancellationStrategy::PartCancel, false, true},  {CancellationStrategy::FullCancel, true, false},
        {CancellationStrategy::FullCancel, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "strategy " << static_cast<int>(c.strategy) << ", one succeeds "
                                        << c.oneSucceeds);
        const IKiwoTask<> other = c.oneSucceeds ? KiwoTasksUtilities::CompletedTask() : KiwoTasksUtilities::CanceledTask();
        const auto all = KiwoTasksUtilities::WaitAll(c.strategy, KiwoTasksUtilities::CanceledTask(), other);
        EXPECT_EQ(Holds<TaskCanceledException>(all.Error()), c.plainCancellation);
        EXPECT_EQ(Holds<util::AggregateException>(all.Error()), !c.plainCancellation);
    }
    // Of the strategies tested, PartCancel reports cancellation most readily, so it is the one
    // under which a real error could be hidden.
    const auto mixed = KiwoTasksUtilities::WaitAll(CancellationStrategy::PartCancel, KiwoTasksUtilities::CanceledTask(),
                                                   KiwoTasksUtilities::GetTaskWithError(MakeError("real")));
    EXPECT_TRUE(Holds<util::AggregateException>(mixed.Error())) << "a real failure is never reported as cancellation";
}

TEST(WaitAll, AnAbsentTaskIsRefused) {
    EXPECT_EQ(ArgumentErrorOf(Raised([] { KiwoTasksUtilities::WaitAll(KiwoTasksUtilities::CompletedTask(), IKiwoTask<>()); })),
              (ArgumentErrorInfo{"One of the tasks is null", "tasksCollection"}));
}

// A failure counts as an outcome too. Both tasks are complete at the call, so the earlier argument
// wins and its error is passed on unwrapped.
TEST(WaitAny, TheFirstOutcomeWins) {
    const auto error = MakeError("first");
    const auto rejectedFirst =
        KiwoTasksUtilities::WaitAny(KiwoTasksUtilities::GetTaskWithError(error), KiwoTasksUtilities::CompletedTask());
    EXPECT_EQ(ErrorObject(rejectedFirst.Error()), ErrorObject(error));

    KiwoTaskCompletionSource<> a, b;
    const auto any = WhenAnyKiwoTask::Create(std::vector<IKiwoTask<>>{a.Task(), b.Task()});
    b.Resolve();
    // The late failure neither replaces the winner nor raises into this call, which would end the
    // test.
    a.SetError(MakeError("late"));
    EXPECT_EQ(any.Result(), b.Task());

    KiwoTaskCompletionSource<> never;
    EXPECT_EQ(KiwoTasksUtilities::WaitAny(std::vector<IKiwoTask<>>{}).Status(), KiwoTaskStatus::Pending);
    EXPECT_EQ(ArgumentErrorOf(Raised([] { KiwoTasksUtilities::WaitAny(IKiwoTask<>()); })),
              (ArgumentErrorInfo{"One of tasks is null", "tasks"}));
}

TEST(WaitAny, CompletesOnlyByItself) {
    KiwoTaskCompletionSource<> pending;
    const auto any = WhenAnyKiwoTask::Create(std::vector<IKiwoTask<>>{pending.Task()});
    // Each direct attempt raises its own message and must leave the wait untouched, so that the
    // pending task can still complete it below.
    EXPECT_EQ(Message(Raised([&] { any.Get()->Resolve(); })), "Impossible to resolve WhenAnyKiwoTask");
    EXPECT_EQ(Message(Raised([&] { any.Get()->Reject(MakeError("x")); })), "Impossible to reject WhenAnyKiwoTask");
    EXPECT_EQ(Message(Raised([&] { any.Get()->SetValue(pending.Task()); })),
              "Impossible to set value for WhenAnyKiwoTask");
    EXPECT_EQ(any.Status(), KiwoTaskStatus::Pending);
    pending.Resolve();
    EXPECT_EQ(any.Result(), pending.Task());
}

TEST_F(OrTimeoutTest, EndsAsTheTaskWhenItCompletesFirst) {
    KiwoTaskCompletionSource<int> value;
    const IKiwoTask<int> typed = KiwoTasksUtilities::OrTimeout(value.ResultTask(), 1000);
    frames.RunFrames(5);
    value.SetValue(3);
    EXPECT_EQ(typed.Result(), 3);

    KiwoTaskCompletionSource<> failing;
    const auto error = MakeError("failed first");
    const auto untyped = KiwoTasksUtilities::OrTimeout(failing.Task(), 1000ms);
    failing.SetError(error);
    EXPECT_EQ(ErrorObject(untyped.Error()), ErrorObject(error));

    EXPECT_EQ(KiwoTasksUtilities::OrTimeout(KiwoTasksUtilities::CompletedTask(), 10), KiwoTasksUtilities::CompletedTask());
}

// Limits are given in milliseconds and reported in seconds: 5000 becomes "5 s" and 1500 becomes
// "1.5 s". A text passed by the caller takes the place of "Task timeout" in the message.
TEST_F(OrTimeoutTest, APendingTaskTimesOutWithTheSeconds) {
    struct Case {
        IKiwoTask<> timed;
        int frames;
        const char* message;
    };
    KiwoTaskCompletionSource<> never;
    KiwoTaskCompletionSource<int> neverTyped;
    const Case cases[] = {
        {KiwoTasksUtilities::OrTimeout(never.Task(), 5000), 500, "Task timeout 5 s"},
        {KiwoTasksUtilities::OrTimeout(neverTyped.ResultTask(), 1500, "Config download"), 150, "Config download 1.5 s"},
    };
    // At 10 ms a frame, 149 frames are 1490 ms, one frame short of the 1500 ms limit. The 351 that
    // follow make 500 frames, or 5000 ms, and so reach the longer limit.
    frames.RunFrames(149);
    for (const Case& c : cases) EXPECT_EQ(c.timed.Status(), KiwoTaskStatus::Pending);
    frames.RunFrames(351);
    for (const Case& c : cases) {
        EXPECT_TRUE(Holds<util::TimeoutException>(c.timed.Error()));
        EXPECT_EQ(Message(c.timed.Error()), c.message);
    }
    EXPECT_EQ(never.Task().Status(), KiwoTaskStatus::Pending) << "the task itself is not cancelled";
}

TEST(RethrowError, RaisesIntoTheRejectingCallUnlessCancellationIsIgnored) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool ignoreCancel;
        bool raised;
    };
    const Case cases[] = {
        {"cancel ignored", std::make_exception_ptr(TaskCanceledException()), true, false},
        {"cancel reported", std::make_exception_ptr(TaskCanceledException()), false, true},
        {"failure with cancel ignored", MakeError("real"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KiwoTaskCompletionSource<> source;
        // From here on a failure of the task is thrown out of the SetError call that causes it, in
        // the code that rejects the task.
        KiwoTasksUtilities::RethrowError(source.Task(), c.ignoreCancel);
        const auto raised = Raised([&] { source.SetError(c.error); });
        EXPECT_EQ(ErrorObject(raised), c.raised ? ErrorObject(c.error) : nullptr);
        // The task is rejected even in the rows where SetError throws, so the exception does not
        // mean the call was undone.
        EXPECT_EQ(source.Task().Status(), KiwoTaskStatus::Rejected);
    }
}

TEST(CallbackTask, TheReturnedCallableResolvesTheTask) {
    IKiwoTask<> untyped;
    // The handle is an output: it goes in empty and comes back holding the pending task that the
    // callable completes.
    const auto resolve = KiwoTasksUtilities::CallbackTask(untyped);
    EXPECT_EQ(untyped.Status(), KiwoTaskStatus::Pending);
    resolve();
    EXPECT_EQ(untyped.Status(), KiwoTaskStatus::Resolved);

    IKiwoTask<std::string> typed;
    const auto setValue = KiwoTasksUtilities::CallbackTask(typed);
    setValue("done");
    EXPECT_EQ(typed.Result(), "done");
}

}  // namespace
}  // namespace tasks::testing
