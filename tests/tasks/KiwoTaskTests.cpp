/*
 * Drives KiwoTask through its states without a frame driver: completion calls its handlers
 * synchronously, so the effects can be checked on the very next line. A task starts Pending and is
 * settled once, as Resolved or Rejected, which selects whether the Done or the Fail handlers run.
 * Errors are captured with Raised and then examined by type, text, parameter name or object
 * address. The later cases cover ownership: who keeps a task alive while it completes, and when it
 * lets go of its handlers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TaskTestSupport.h"

namespace tasks::testing {
namespace {

using util::InvalidOperationException;

util::Ref<KiwoTask<>> NewTask() { return util::MakeRef<KiwoTask<>>(); }

TEST(KiwoTask, DoneRunsAtResolveOrAtOnceAndNeverAfterRejection) {
    std::vector<std::string> calls;
    auto pending = NewTask();
    pending->Done([&] { calls.push_back("pending"); });
    EXPECT_TRUE(calls.empty());
    pending->Resolve();
    EXPECT_EQ(calls, std::vector<std::string>{"pending"});

    pending->Done([&] { calls.push_back("resolved"); });
    EXPECT_EQ(calls.back(), "resolved");

    auto rejected = NewTask();
    rejected->Done([&] { calls.push_back("rejected before"); });
    rejected->Reject(MakeError("boom"));
    rejected->Done([&] { calls.push_back("rejected after"); });
    // Still the two entries from the first task: neither the handler queued before the rejection
    // nor the one added after it has run.
    EXPECT_EQ(calls.size(), 2u);
}

TEST(KiwoTask, FailGetsTheStoredErrorObjectItself) {
    auto task = NewTask();
    const auto error = MakeError("boom");
    std::vector<const void*> seen;
    // One handler is added before Reject and one after it, so both the queued and the immediate
    // delivery are covered. Comparing addresses is sound because `error` keeps the original object
    // alive throughout, so its address cannot be reused.
    task->Fail([&](const std::exception_ptr& e) { seen.push_back(ErrorObject(e)); });
    task->Reject(error);
    task->Fail([&](const std::exception_ptr& e) { seen.push_back(ErrorObject(e)); });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], ErrorObject(error));
    EXPECT_EQ(seen[1], ErrorObject(error));
    EXPECT_EQ(ErrorObject(task->Error()), ErrorObject(error));

    auto resolved = NewTask();
    resolved->Resolve();
    bool called = false;
    resolved->Fail([&](const std::exception_ptr&) { called = true; });
    EXPECT_FALSE(called);
}

TEST(KiwoTask, HandlersRunInOrderAndOnesAddedDuringCompletionRunAtOnce) {
    auto task = NewTask();
    std::vector<int> order;
    task->Done([&] { order.push_back(1); });
    task->Done([&] {
        order.push_back(2);
        // The status changes before the first handler runs; this is what lets the nested Done
        // below find a resolved task.
        EXPECT_EQ(task->Status(), KiwoTaskStatus::Resolved);
        task->Done([&] { order.push_back(3); });  // the task is resolved already: runs now
        order.push_back(4);
    });
    task->Done([&] { order.push_back(5); });
    task->Resolve();
    // 3 comes before 4 because the nested handler runs inside the second one, and 5 comes last
    // although it was registered before 3. The extra parentheses keep the macro from splitting the
    // list at its commas.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(KiwoTask, SecondCompletionRaisesTheStatusErrorAndKeepsTheFirstOutcome) {
    struct Case {
        const char* name;
        void (*first)(KiwoTask<>&);
        void (*second)(KiwoTask<>&);
        const char* message;
        KiwoTaskStatus status;
    };
    // These lambdas must stay free of captures, as only then do they convert to the plain function
    // pointers in Case.
    const auto resolve = [](KiwoTask<>& t) { t.Resolve(); };
    const auto reject = [](KiwoTask<>& t) { t.Reject(); };
    const Case cases[] = {
        {"resolve twice", resolve, resolve, "Expect Task state: Pending but was: Resolved", KiwoTaskStatus::Resolved},
        {"reject after resolve", resolve, reject, "Expect Task state: Pending but was: Resolved",
         KiwoTaskStatus::Resolved},
        {"resolve after reject", reject, resolve, "Expect Task state: Pending but was: Rejected",
         KiwoTaskStatus::Rejected},
        {"reject twice", reject, reject, "Expect Task state: Pending but was: Rejected", KiwoTaskStatus::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = NewTask();
        c.first(*task);
        // The state check has to come before any change. Otherwise "reject after resolve" would
        // raise but leave the task Rejected.
        const auto error = Raised([&] { c.second(*task); });
        EXPECT_TRUE(Holds<InvalidOperationException>(error));
        EXPECT_EQ(Message(error), c.message);
        EXPECT_EQ(task->Status(), c.status);
        // Unlike Resolve and Reject, TryCancel and Dispose do nothing on a settled task, so
        // callers may use them without checking the status first.
        EXPECT_EQ(Raised([&] { task->TryCancel(); }), nullptr);
        EXPECT_EQ(Raised([&] { task->Dispose(); }), nullptr);
        EXPECT_EQ(task->Status(), c.status);
    }
}

TEST(KiwoTask, RejectWithoutReasonAndTryCancelBelongToTheCancellationFamily) {
    auto rejected = NewTask();
    // Calling Reject with no argument stores a default error, whereas an explicit null pointer is
    // refused as an argument error.
    rejected->Reject();
    EXPECT_TRUE(Holds<TaskRejectedException>(rejected->Error()));
    EXPECT_EQ(Message(rejected->Error()), "Task rejected without reason submission");
    EXPECT_TRUE(IsCancellation(rejected->Error()));

    auto cancelled = NewTask();
    cancelled->TryCancel();
    EXPECT_EQ(cancelled->Status(), KiwoTaskStatus::Rejected);
    EXPECT_TRUE(Holds<TaskCanceledException>(cancelled->Error()));
    EXPECT_TRUE(IsCancellation(cancelled->Error()));

    EXPECT_FALSE(IsCancellation(MakeError("a real failure")));
    EXPECT_FALSE(IsCancellation(nullptr));
}

TEST(KiwoTask, AbsentArgumentsNameTheirParameter) {
    auto task = NewTask();
    EXPECT_EQ(ParamOf(Raised([&] { task->Reject(nullptr); })), "ex");
    EXPECT_EQ(ParamOf(Raised([&] { task->Done(std::function<void()>()); })), "completeHandler");
    EXPECT_EQ(ParamOf(Raised([&] { task->Fail(std::function<void(const std::exception_ptr&)>()); })),
              "errorHandler");
    // The arguments are checked before the state is touched, so the refused Reject leaves the task
    // open to a later completion.
    EXPECT_EQ(task->Status(), KiwoTaskStatus::Pending);
}

TEST(KiwoTask, ThrowIfErrorRaisesOnlyForARejectedTaskAndRaisesTheSameObject) {
    auto task = NewTask();
    // A pending task counts as having no error: the call returns without waiting for an outcome.
    EXPECT_EQ(Raised([&] { task->ThrowIfError(); }), nullptr);
    const auto error = MakeError("boom");
    task->Reject(error);
    EXPECT_EQ(ErrorObject(Raised([&] { task->ThrowIfError(); })), ErrorObject(error));
    // Raising does not use the error up; a second call delivers the same object again.
    EXPECT_EQ(ErrorObject(Raised([&] { task->ThrowIfError(); })), ErrorObject(error));

    auto resolved = NewTask();
    resolved->Resolve();
    EXPECT_EQ(Raised([&] { resolved->ThrowIfError(); }), nullptr);
}

TEST(KiwoTask, ResultByStatus) {
    auto task = util::MakeRef<KiwoTask<int>>();
    // Result neither blocks nor returns a default while the task is pending; it raises.
    EXPECT_EQ(Message(Raised([&] { (void)task->Result(); })), "Cannot get result in pending status");
    task->SetValue(42);
    EXPECT_EQ(task->Result(), 42);
    EXPECT_TRUE(Holds<InvalidOperationException>(Raised([&] { task->SetValue(7); })));
    EXPECT_EQ(task->Result(), 42) << "a failed second completion keeps the first value";

    auto rejected = util::MakeRef<KiwoTask<int>>();
    const auto error = MakeError("boom");
    rejected->Reject(error);
    EXPECT_EQ(ErrorObject(Raised([&] { (void)rejected->Result(); })), ErrorObject(error));

    auto defaulted = util::MakeRef<KiwoTask<std::string>>();
    // Completing a typed task without a value is allowed and yields a default-constructed result.
    defaulted->Resolve();
    EXPECT_EQ(defaulted->Result(), "");
}

TEST(KiwoTask, DisposeRejectsAPendingTaskAndRunsItsFailHandlers) {
    auto task = NewTask();
    std::string seen;
    task->Fail([&](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const util::ObjectDisposedException& disposed) {
            // An exception pointer can only be examined by rethrowing it, and `seen` is filled
            // only if the stored error is an ObjectDisposedException.
            seen = disposed.ObjectName();
        }
    });
    EXPECT_TRUE(task->keepWaiting());
    task->Dispose();
    EXPECT_EQ(task->Status(), KiwoTaskStatus::Rejected);
    EXPECT_EQ(seen, "Reject Task with dispose");
    EXPECT_FALSE(task->keepWaiting());
}

TEST(KiwoTask, ValidateStatusNamesExpectedAndActual) {
    auto task = NewTask();
    EXPECT_EQ(Raised([&] { task->ValidateStatus(KiwoTaskStatus::Pending); }), nullptr);
    EXPECT_EQ(Message(Raised([&] { task->ValidateStatus(KiwoTaskStatus::Resolved); })),
              "Expect Task state: Resolved but was: Pending");
}

TEST(KiwoTask, AHandlerErrorReachesTheCompleterAndStopsLaterHandlers) {
    auto task = NewTask();
    bool later = false;
    task->Done([] { throw std::runtime_error("handler failed"); });
    task->Done([&] { later = true; });
    // The exception leaves through Resolve, but the status was set beforehand. A caller that
    // catches it therefore has a resolved task, not one it can complete again.
    EXPECT_EQ(Message(Raised([&] { task->Resolve(); })), "handler failed");
    EXPECT_EQ(task->Status(), KiwoTaskStatus::Resolved);
    EXPECT_FALSE(later);
}

TEST(KiwoTask, AHandlerMayDropTheLastReferenceToItsTask) {
    for (const bool reject : {false, true}) {
        SCOPED_TRACE(reject ? "reject" : "resolve");
        // The raw pointer lets the test call the task without adding a reference that would hide
        // the effect. The handlers capture `onlyOwner` by reference for the same reason, and
        // `task` must not be used once completion has returned.
        auto* task = new KiwoTask<>();
        IKiwoTask<> onlyOwner(task);
        bool later = false;
        task->Done([&] { onlyOwner = nullptr; });
        task->Fail([&](const std::exception_ptr&) { onlyOwner = nullptr; });
        task->Done([&] { later = true; });
        task->Fail([&](const std::exception_ptr&) { later = true; });
        if (reject) {
            task->Reject();
        } else {
            task->Resolve();
        }
        EXPECT_TRUE(later) << "the task stays alive until its handlers ran";
        EXPECT_FALSE(onlyOwner);
    }
}

TEST(KiwoTask, ATaskNobodySharesCanCompleteToo) {
    // The object lives on the stack with no counted reference to it, so completing it must not end
    // in an attempt to delete it.
    KiwoTask<int> local;
    int seen = 0;
    local.Done([&] { seen = local.Result(); });
    local.SetValue(3);
    EXPECT_EQ(seen, 3);
}

TEST(KiwoTask, CompletionReleasesHandlersSoTheirCapturesAreFreed) {
    auto captured = std::make_shared<int>(0);
    auto task = NewTask();
    task->Done([captured] {});
    task->Fail([captured](const std::exception_ptr&) {});
    // Three owners: the local variable and one copy in each stored handler.
    EXPECT_EQ(captured.use_count(), 3);
    task->Resolve();
    // The Fail handler never ran, yet its copy is gone as well. `task` is still held here, so it
    // is completion and not destruction that empties both lists.
    EXPECT_EQ(captured.use_count(), 1);
}

}  // namespace
}  // namespace tasks::testing
