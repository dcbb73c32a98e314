/*
 * Builds ownership cycles between tasks, coroutine frames and handlers, then takes away whatever
 * could have ended the wait. Most cases create a second frame driver inside the fixture's, start
 * the wait while it is installed, and destroy it before the task handles go. A weak pointer then
 * tells whether the graph was released. Other cases check the opposite limit: a task that can
 * still complete must keep its waiters and deliver its result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TaskTestSupport.h"

// What waits let go of when they can never end: their work queue went away, or the producer of
// what they wait on did. Every case holds a watched object somewhere in the graph of tasks and
// checks that it is freed once the test lets go of its own handles.

namespace tasks::testing {
namespace {

using namespace std::chrono_literals;
using Lifetime = TasksTest;

/// A shared object whose end a weak pointer observes.
struct Watched {
    // `held` must be declared before `watch`, which is initialised from it. The tests move `held`
    // out, so afterwards only the graph under test owns the object.
    std::shared_ptr<int> held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    bool Freed() const { return watch.expired(); }
};

class NeverDone final : public engine::AsyncOperation {
public:
    // Never reporting completion keeps a flow that awaits this operation suspended for as long as
    // frames are run.
    bool IsDone() const override { return false; }
    float Progress() const override { return 0.5f; }
};

IKiwoTask<> WaitEveryFrame() {
    // Each resumption queues the next one, so after any number of frames the flow is again waiting
    // on the work queue.
    for (;;) co_await engine::NextFrame{};
}

IKiwoTask<> WaitFor(std::shared_ptr<engine::AsyncOperation> operation) {
    // The operation is taken by value so that it belongs to the coroutine; a reference to the
    // caller's temporary would dangle after the first suspension.
    co_await AsyncOperationAwaiterExtensions::GetAwaiter(std::move(operation));
}

/// Keeps `awaited` in its frame while it waits on it: the flow and the task hold each other.
IKiwoTask<> HoldAndAwait(std::shared_ptr<int> held, bool& resumed, IKiwoTask<> awaited) {
    const std::shared_ptr<int> keep = std::move(held);
    co_await awaited;
    // Reached only if the wait ends normally. `resumed` is a reference, so the caller's flag has
    // to outlive the flow.
    resumed = true;
}

TEST_F(Lifetime, AFlowHoldingWhatItAwaitsIsFreedWhenTheQueueGoesAwayFirst) {
    struct Case {
        const char* name;
        std::function<IKiwoTask<>()> make;
    };
    // Declared outside the cases because the "flow on a flow" lambda hands out a reference to it.
    bool innerResumed = false;
    // Each entry builds its wait only when called, so it lands on the driver installed at that
    // moment. In the last two, the completion source is a temporary that dies as the lambda
    // returns, so their tasks are stranded even before the queue goes.
    const std::vector<Case> cases{
        {"delay", [] { return KiwoTasksUtilities::Delay(1000); }},
        {"condition wait", [] { return KiwoTasksUtilities::WaitWhile([] { return true; }); }},
        {"flow at the next frame", [] { return WaitEveryFrame(); }},
        {"flow on an operation", [] { return WaitFor(std::make_shared<NeverDone>()); }},
        {"join",
         [] {
             return KiwoTasksUtilities::WaitAll(KiwoTasksUtilities::Delay(1000), KiwoTasksUtilities::CompletedTask());
         }},
        {"first of two delays",
         [] { return KiwoTasksUtilities::WaitAny(KiwoTasksUtilities::Delay(1000), KiwoTasksUtilities::Delay(2000)); }},
        {"continuation", [] { return KiwoTasksUtilities::Delay(1000).Then([] {}); }},
        {"catch", [] { return KiwoTasksUtilities::Delay(1000).Catch([](const std::exception_ptr&) {}); }},
        {"time-out of a condition wait",
         [] { return KiwoTasksUtilities::OrTimeout(KiwoTasksUtilities::WaitWhile([] { return true; }), 1000); }},
        {"flow on a flow", [&] { return HoldAndAwait(nullptr, innerResumed, WaitEveryFrame()); }},
        {"join over a task whose producer is gone",
         [] { return KiwoTasksUtilities::WaitAll(KiwoTaskCompletionSource<>().Task()); }},
        {"continuation of a task whose producer is gone",
         [] { return KiwoTaskCompletionSource<>().Task().Then([] {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched watched;
        bool resumed = false;
        {
            std::optional<engine::FrameDriver> inner(std::in_place, 10ms);
            IKiwoTask<> flow = HoldAndAwait(std::move(watched.held), resumed, c.make());
            // Adds a second owner in the task's handler list. The object is freed only if both the
            // coroutine frame and that list are released.
            flow.Done([held = watched.watch.lock()] {});
            inner->RunFrames(3);
            EXPECT_EQ(flow.Status(), KiwoTaskStatus::Pending);
            // The explicit reset puts the end of the queue before the end of `flow`; leaving it to
            // the scope would destroy `flow` first, as it was declared later.
            inner.reset();
            EXPECT_FALSE(watched.Freed()) << "the flow's task is still held";
        }
        EXPECT_TRUE(watched.Freed());
        // An abandoned flow must be destroyed where it is suspended, not resumed to let it finish.
        EXPECT_FALSE(resumed);
    }
}

FireAndForget HoldAndAwaitInTheBackground(std::shared_ptr<int> held, IKiwoTask<> awaited) {
    const std::shared_ptr<int> keep = std::move(held);
    co_await awaited;
}

TEST_F(Lifetime, AFireAndForgetFlowHoldingWhatItAwaitsIsFreedWhenTheQueueGoesAwayFirst) {
    Watched watched;
    {
        std::optional<engine::FrameDriver> inner(std::in_place, 10ms);
        // No handle comes back, so the test has nothing to release: the end of the block destroys
        // the driver, and that alone must free the frame.
        HoldAndAwaitInTheBackground(std::move(watched.held), WaitEveryFrame());
        inner->RunFrames(3);
        EXPECT_FALSE(watched.Freed());
    }
    EXPECT_TRUE(watched.Freed());
}

TEST_F(Lifetime, ATimeOutLetsGoOfItsTaskAndDelayWhenTheQueueGoesAwayFirst) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "untyped");
        Watched watched;
        {
            KiwoTaskCompletionSource<int> source;
            std::optional<engine::FrameDriver> inner(std::in_place, 10ms);
            // The cast selects the untyped overload for the same underlying task, so both
            // implementations are covered.
            const IKiwoTask<> timed =
                typed ? KiwoTasksUtilities::OrTimeout(source.ResultTask(), 5000)
                      : KiwoTasksUtilities::OrTimeout(static_cast<const IKiwoTask<>&>(source.ResultTask()), 5000);
            // The object now lives only in the handler list of the timed task. `source` is still
            // alive when the queue goes, so the release has to work while the inner task is
            // pending.
            timed.Done([held = std::move(watched.held)] {});
            inner->RunFrames(3);
            inner.reset();
        }
        EXPECT_TRUE(watched.Freed());
    }
}

TEST_F(Lifetime, ATimedOutTaskCanStillWinOnceItsDelaysQueueIsGone) {
    KiwoTaskCompletionSource<int> source;
    std::optional<engine::FrameDriver> inner(std::in_place, 10ms);
    const IKiwoTask<int> timed = KiwoTasksUtilities::OrTimeout(source.ResultTask(), 5000);
    // Losing the delay removes the time limit but must not settle the task. The value set next
    // still passes straight through, with no frame run.
    inner.reset();
    source.SetValue(4);
    EXPECT_EQ(timed.Result(), 4);
}

TEST_F(Lifetime, TheFirstOfTasksKeepsItsWaitersWhileOneOfThemCanStillComplete) {
    std::optional<engine::FrameDriver> inner(std::in_place, 10ms);
    const IKiwoTask<> stuck = KiwoTasksUtilities::Delay(1000);
    // From here on `stuck` can never complete. WaitAny must not give up its continuation for that,
    // because `live` still can.
    inner.reset();
    KiwoTaskCompletionSource<> live;
    const IKiwoTask<> after = KiwoTasksUtilities::WaitAny(stuck, live.Task()).Then([] {});
    live.Resolve();
    EXPECT_EQ(after.Status(), KiwoTaskStatus::Resolved);
}

TEST_F(Lifetime, AProgressFlowLetsGoOfItsOperationAndTrackerWhenItEnds) {
    // The tracker's handler holds the flow's task, which the test holds as well.
    struct Ending final : engine::AsyncOperation {
        bool done = false;
        bool IsDone() const override { return done; }
        float Progress() const override { return 0.5f; }
    };
    auto operation = std::make_shared<Ending>();
    auto tracker = std::make_shared<ProgressTracker<float>>(0.0f);
    const std::weak_ptr<Ending> operationWatch = operation;
    const std::weak_ptr<ProgressTracker<float>> trackerWatch = tracker;
    const IKiwoTask<> task = AsyncOperationAwaiterExtensions::WithProgressTracker(operation, tracker);
    // Closes a cycle: the tracker owns this handler, the handler owns the task, and the task's
    // flow uses the tracker.
    tracker->OnProgressChanged().Subscribe([task](float) {});
    operation->done = true;
    frames.RunFrame();
    EXPECT_EQ(task.Status(), KiwoTaskStatus::Resolved);
    operation.reset();
    // `task` is still held here, so the flow must have dropped both objects when it ended, not
    // when its task is destroyed.
    tracker.reset();
    EXPECT_TRUE(operationWatch.expired());
    EXPECT_TRUE(trackerWatch.expired());
}

}  // namespace
}  // namespace tasks::testing
