/*
 * Runs coroutines that return IKiwoTask or FireAndForget and checks when they suspend, what
 * resumes them and where their errors end up. Where a completion source is the producer, the test
 * starts the flow, looks at it while it waits, then completes the source and reads the outcome
 * straight afterwards, because the resume happens inside that call. Tests that wait on frames or
 * operations step the fixture's `frames` by hand, so a resume falls in a known frame. The last two
 * run an engine::Engine on assets written for the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TaskTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineTestSupport.h"
#include "support/ConsoleCapture.h"

namespace tasks::testing {
namespace {

using AsyncFlow = TasksTest;

// Awaits twice per round, once for a value and once for none, so both kinds of completed task are
// covered. Each round adds 1, so the result equals `count`: 3 gives 3.
IKiwoTask<int> SumOfCompleted(int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += co_await KiwoTasksUtilities::GetCompletedTask(1);
        co_await KiwoTasksUtilities::CompletedTask();
    }
    co_return sum;
}

// No frame runs and no producer acts between the call and the check, so a single await that really
// suspended would leave the flow pending here.
TEST_F(AsyncFlow, AFlowThatAwaitsOnlyCompletedTasksReturnsAResolvedTask) {
    const IKiwoTask<int> flow = SumOfCompleted(3);
    EXPECT_EQ(flow.Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(flow.Result(), 3);
}

// That is two million awaits in one flow. If each completed await resumed the flow through a
// nested call, the depth would grow with the count and overflow the stack.
TEST_F(AsyncFlow, AMillionCompletedAwaitsDoNotGrowTheStack) {
    const IKiwoTask<int> flow = SumOfCompleted(1'000'000);
    EXPECT_EQ(flow.Result(), 1'000'000);
}

TEST_F(AsyncFlow, StartsSynchronouslyAndResumesInsideTheProducersResolve) {
    std::vector<std::string> trace;
    KiwoTaskCompletionSource<int> source;
    // The coroutine reads its captures through the closure object, so the closure must outlive
    // every suspension. Hence it is a named local and not a temporary that is called on the spot.
    auto flow = [&]() -> IKiwoTask<int> {
        trace.push_back("start");
        const int value = co_await source.ResultTask();
        trace.push_back("resumed with " + std::to_string(value));
        co_return value + 1;
    };
    const IKiwoTask<int> task = flow();
    EXPECT_EQ(trace, std::vector<std::string>{"start"});
    EXPECT_EQ(task.Status(), KiwoTaskStatus::Pending);

    // Registered after the flow's resume action, so it runs after the flow resumed.
    source.ResultTask().Done([&] { trace.push_back("later handler"); });
    // Resumes the flow before it returns: the flow traces the 1 and ends with 1 + 1 = 2, then the
    // later handler runs.
    source.SetValue(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"start", "resumed with 1", "later handler"}));
    EXPECT_EQ(task.Result(), 2);
}

// Compares addresses, not types or texts: the flow that catches and the flow that lets the error
// pass must both see the very object the source's task holds.
TEST_F(AsyncFlow, TheAwaitedErrorObjectIsRaisedAtTheAwaitAndRejectsTheFlow) {
    KiwoTaskCompletionSource<> source;
    const void* caught = nullptr;
    auto catching = [&]() -> IKiwoTask<> {
        try {
            co_await source.Task();
        } catch (const std::exception& e) {
            // Catching by reference matters, as a copy would have another address. The pointer is
            // only compared later, not read through.
            caught = &e;
        }
    };
    auto passing = [&]() -> IKiwoTask<> { co_await source.Task(); };
    const auto caughtFlow = catching();
    const auto passedFlow = passing();
    source.CancelTask();
    const auto error = source.Task().Error();
    EXPECT_EQ(caught, ErrorObject(error));
    EXPECT_EQ(caughtFlow.Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(ErrorObject(passedFlow.Error()), ErrorObject(error));
    EXPECT_TRUE(Holds<TaskCanceledException>(passedFlow.Error()));
}

// The throw comes after an await that does not suspend, so it happens while `flow()` is still
// being called. It must land in the returned task and not reach the caller.
TEST_F(AsyncFlow, AnErrorLeavingTheBodyRejectsTheFlowsTask) {
    auto flow = []() -> IKiwoTask<int> {
        co_await KiwoTasksUtilities::CompletedTask();
        throw std::runtime_error("flow failed");
    };
    const auto task = flow();
    EXPECT_EQ(Message(task.Error()), "flow failed");
}

// One frame moves the flow by one await. The second NextFrame is awaited while a frame is running
// and still waits for the following one, so `steps` is 2 after the first frame, not 3.
TEST_F(AsyncFlow, NextFrameResumesFromTheWorkQueue) {
    int steps = 0;
    auto flow = [&]() -> IKiwoTask<> {
        ++steps;
        co_await engine::NextFrame{};
        ++steps;
        co_await engine::NextFrame{};
        ++steps;
    };
    const auto task = flow();
    EXPECT_EQ(steps, 1);
    frames.RunFrame();
    EXPECT_EQ(steps, 2);
    frames.RunFrame();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(task.Status(), KiwoTaskStatus::Resolved);
}

// Resolving the source resumes the flow, whose end resolves `task` and runs the throwing handler,
// all in one call chain. The error therefore comes out of `source.Resolve()`, and `task` stays
// resolved.
TEST_F(AsyncFlow, HandlerErrorsOfTheFlowsOwnTaskReachTheResumer) {
    KiwoTaskCompletionSource<> source;
    auto flow = [&]() -> IKiwoTask<> { co_await source.Task(); };
    const auto task = flow();
    task.Done([] { throw std::runtime_error("observer failed"); });
    EXPECT_EQ(Message(Raised([&] { source.Resolve(); })), "observer failed");
    EXPECT_EQ(task.Status(), KiwoTaskStatus::Resolved);
}

// As a local of a coroutine it shows when the coroutine's frame is destroyed. It writes through a
// reference, so the flag must outlive the flow.
struct Sentinel {
    explicit Sentinel(bool& destroyed) : destroyed(destroyed) {}
    ~Sentinel() { destroyed = true; }
    bool& destroyed;
};

// The flow's own task is dropped at once, so only the awaited task's side keeps the suspended
// frame alive. When the source leaves the inner block, the frame must be destroyed with its
// locals, although the code after the await was not reached.
TEST_F(AsyncFlow, AFlowWaitingOnATaskNobodyCanCompleteIsFreed) {
    bool destroyed = false;
    auto flow = [](bool& flag, IKiwoTask<> awaited) -> IKiwoTask<> {
        Sentinel sentinel(flag);
        co_await std::move(awaited);
    };
    {
        KiwoTaskCompletionSource<> source;
        flow(destroyed, source.Task());
        EXPECT_FALSE(destroyed) << "the awaited task's producer keeps the flow alive";
    }
    EXPECT_TRUE(destroyed);
}

// Disposing the task does not cancel the body: it still runs to its end when the source resolves.
// Its late completion must neither raise an error out of `Resolve` nor replace the
// ObjectDisposedException.
TEST_F(AsyncFlow, ADisposedFlowTaskKeepsItsOutcomeWhenTheFlowEndsLater) {
    KiwoTaskCompletionSource<> source;
    bool finished = false;
    auto flow = [&]() -> IKiwoTask<> {
        co_await source.Task();
        finished = true;
    };
    const auto task = flow();
    task.Dispose();
    EXPECT_EQ(Raised([&] { source.Resolve(); }), nullptr);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(Holds<util::ObjectDisposedException>(task.Error()));
}

// No task is returned that could carry the error, so the log is the only place to see it. It must
// not come out of `source.Resolve()` either, which would end the test early.
TEST_F(AsyncFlow, FireAndForgetReportsAnEscapedErrorOnTheConsoleLog) {
    testsupport::ConsoleCapture log;
    KiwoTaskCompletionSource<> source;
    bool resumed = false;
    auto routine = [&]() -> FireAndForget {
        co_await source.Task();
        resumed = true;
        throw std::runtime_error("routine failed");
    };
    routine();
    EXPECT_TRUE(log.lines.empty());
    source.Resolve();
    const std::vector<testsupport::ConsoleCapture::Line> lines = log.lines;
    EXPECT_TRUE(resumed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, engine::LogType::Exception);
    // Looks for the text inside the message, so the log line may carry more around it.
    EXPECT_NE(lines[0].message.find("routine failed"), std::string::npos);
}

// An operation the test moves by hand: one progress value per step, done when the steps have used
// them all. With {0.25, 0.5} it is done after two steps, and with an empty list from the start.
// `Progress` indexes by step, so it may be asked only while `IsDone` is false.
class ScriptedOperation final : public engine::AsyncOperation {
public:
    explicit ScriptedOperation(std::vector<float> progress) : _progress(std::move(progress)) {}
    bool IsDone() const override { return _step >= _progress.size(); }
    float Progress() const override { return _progress[_step]; }
    void Step() { ++_step; }

private:
    std::vector<float> _progress;
    std::size_t _step = 0;
};

// Covers an operation that is done beforehand, one that takes two steps, and a missing tracker,
// which rejects the returned task instead of throwing at the call.
TEST_F(AsyncFlow, WithProgressTrackerReportsEveryFrameAndFinallyOne) {
    std::vector<float> reports;
    auto tracker = std::make_shared<ProgressTracker<float>>(0.0f, [&](float p) { reports.push_back(p); });

    const auto done = AsyncOperationAwaiterExtensions::WithProgressTracker(
        std::make_shared<ScriptedOperation>(std::vector<float>{}), tracker);
    EXPECT_EQ(done.Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(reports, std::vector<float>{1.0f});

    reports.clear();
    auto operation = std::make_shared<ScriptedOperation>(std::vector<float>{0.25f, 0.5f});
    const auto running = AsyncOperationAwaiterExtensions::WithProgressTracker(operation, tracker);
    EXPECT_EQ(reports, std::vector<float>{0.25f});
    operation->Step();
    frames.RunFrame();
    // Uses up the last value, so the operation is done now. The task still stays pending until the
    // next frame looks at the operation, and that frame reports the closing 1.
    operation->Step();
    EXPECT_EQ(running.Status(), KiwoTaskStatus::Pending);
    frames.RunFrame();
    EXPECT_EQ(reports, (std::vector<float>{0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(running.Status(), KiwoTaskStatus::Resolved);

    const auto noTracker = AsyncOperationAwaiterExtensions::WithProgressTracker(operation, nullptr);
    EXPECT_TRUE(Holds<util::ArgumentNullException>(noTracker.Error()));
}

// After one step of three the operation is not done, so only the disposal can end the flow. A use
// count of 1 shows that the flow has released its copy of the tracker.
TEST_F(AsyncFlow, DisposingAProgressTaskStopsItsReportsOnTheNextFrame) {
    std::vector<float> reports;
    auto tracker = std::make_shared<ProgressTracker<float>>(0.0f, [&](float p) { reports.push_back(p); });
    auto operation = std::make_shared<ScriptedOperation>(std::vector<float>{0.25f, 0.5f, 0.75f});
    const auto task = AsyncOperationAwaiterExtensions::WithProgressTracker(operation, tracker);
    task.Dispose();
    operation->Step();
    frames.RunFrames(3);
    EXPECT_EQ(reports, std::vector<float>{0.25f});
    EXPECT_EQ(tracker.use_count(), 1) << "the flow ended";
    EXPECT_TRUE(Holds<util::ObjectDisposedException>(task.Error()));
}

// The operation notifies nobody; it is found done by a check in a frame. Three frames without a
// step therefore change nothing, and the first frame after the step resolves the task.
TEST_F(AsyncFlow, AwaitingAnOperationResumesOnTheFrameThatFindsItDone) {
    auto operation = std::make_shared<ScriptedOperation>(std::vector<float>{0.0f});
    auto flow = [](std::shared_ptr<ScriptedOperation> op) -> IKiwoTask<> {
        co_await AsyncOperationAwaiterExtensions::GetAwaiter(op);
    };
    const auto task = flow(operation);
    frames.RunFrames(3);
    EXPECT_EQ(task.Status(), KiwoTaskStatus::Pending);
    operation->Step();
    frames.RunFrame();
    EXPECT_EQ(task.Status(), KiwoTaskStatus::Resolved);
}

TEST(AsyncFlowInTheEngine, AResourceLoadIsAwaitedWithItsProgress) {
    engine::testing::TempAssets assets;
    assets.Write("texts/config.json", R"({"levels": []})");
    engine::Engine engine;
    std::vector<float> reports;
    auto tracker = std::make_shared<ProgressTracker<float>>(0.0f, [&](float p) { reports.push_back(p); });
    auto read = [&]() -> IKiwoTask<std::string> {
        const auto load = assets.Get().LoadTextAsync("config");
        co_await AsyncOperationAwaiterExtensions::WithProgressTracker(load, tracker);
        co_return load->Result();
    };
    const IKiwoTask<std::string> text = read();
    EXPECT_EQ(text.Status(), KiwoTaskStatus::Pending);
    // Stops the test if the load does not end within the limit, so that `Result` is not read from
    // a pending task.
    ASSERT_TRUE(engine.RunUntil([&] { return text.Status() != KiwoTaskStatus::Pending; }, 10));
    EXPECT_EQ(text.Result(), R"({"levels": []})");
    EXPECT_EQ(reports, (std::vector<float>{0.0f, 1.0f})) << "one report per frame while loading, then 1";
}

TEST(AsyncFlowInTheEngine, AFlowAwaitingALoadAskedForInAFrameResumesInALaterFrame) {
    engine::testing::TempAssets assets;
    assets.Write("scenes/Arena.json", R"({"bots": 4})");
    engine::Engine engine;
    struct Loader : engine::Component {
        engine::Resources* resources = nullptr;
        std::vector<std::int64_t> askedAt;
        std::vector<std::int64_t> resumedAt;
        IKiwoTask<> flow;

        void Update() override {
            // Asks once only: a later Update would otherwise start a second load and replace
            // `flow`, the task checked at the end.
            if (!askedAt.empty()) return;
            askedAt.push_back(engine::Engine::Current()->Frames().FrameCount());
            flow = Run();
        }
        IKiwoTask<> Run() {
            co_await AsyncOperationAwaiterExtensions::GetAwaiter(resources->LoadSceneAsync("Arena"));
            resumedAt.push_back(engine::Engine::Current()->Frames().FrameCount());
        }
    };
    Loader& loader = engine.GetWorld().CreateObject("loader").AddComponent<Loader>();
    // Must be set before the first frame, because Update starts `Run`, which dereferences it.
    loader.resources = &assets.Get();
    // Runs one frame more than the expected two (ask in 0, resume in 1).
    engine.RunFrames(3);
    ASSERT_EQ(loader.askedAt, std::vector<std::int64_t>{0});
    EXPECT_EQ(loader.resumedAt, std::vector<std::int64_t>{1}) << "the frame after the one that asked";
    EXPECT_EQ(loader.flow.Status(), KiwoTaskStatus::Resolved);
}

}  // namespace
}  // namespace tasks::testing
