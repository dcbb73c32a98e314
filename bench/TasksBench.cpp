// Speed and heap traffic of the task library, next to boost::future continuations and a plain
// list of std::function callbacks. See docs/performance.md for how to run it and the figures.
//
// Every benchmark that counts allocations does so after its timed loop, over a fixed number of
// extra runs, so the counting never slows the timed code.

#include <benchmark/benchmark.h>

#include <atomic>
#include <boost/thread/future.hpp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "support/AllocationCounter.h"
#include "tasks/Tasks.h"

namespace {

using benchsupport::AllocationCounter;
using tasks::IKiwoTask;
using tasks::KiwoTaskCompletionSource;
using tasks::KiwoTasksUtilities;
using tasks::KiwoTaskStatus;

constexpr int CountedRuns = 1000;

/// Times `op`, then counts the allocations of `CountedRuns` more runs. `op` bumps `callbacks`
/// once per run, which shows that the measured chain really ran to its end.
template <class Op>
void MeasureOps(benchmark::State& state, const std::int64_t& callbacks, Op op) {
    for (auto _ : state) op();
    std::uint64_t allocations = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < CountedRuns; ++i) op();
        allocations = counter.Count();
    }
    state.counters["allocs_per_op"] = static_cast<double>(allocations) / CountedRuns;
    if (callbacks != state.iterations() + CountedRuns) state.SkipWithError("the callback did not run once per op");
}

// ---------------------------------------------------------------------------------------------
// 1. Then + Resolve on a pending task
// ---------------------------------------------------------------------------------------------

void ThenOnPendingKiwo(benchmark::State& state) {
    std::int64_t callbacks = 0;
    MeasureOps(state, callbacks, [&callbacks] {
        KiwoTaskCompletionSource<> source;
        const IKiwoTask<> next = source.Task().Then([&callbacks] { ++callbacks; });
        source.Resolve();
        benchmark::DoNotOptimize(next.Get());
    });
}

void ThenOnPendingBoostSync(benchmark::State& state) {
    std::int64_t callbacks = 0;
    MeasureOps(state, callbacks, [&callbacks] {
        boost::promise<void> promise;
        boost::future<void> next =
            promise.get_future().then(boost::launch::sync, [&callbacks](boost::future<void>) { ++callbacks; });
        promise.set_value();
        benchmark::DoNotOptimize(next);
    });
}

// The floor: the pending state is a vector of callbacks made for the op, like the task is.
void ThenOnPendingStdFunction(benchmark::State& state) {
    std::int64_t callbacks = 0;
    MeasureOps(state, callbacks, [&callbacks] {
        std::vector<std::function<void()>> handlers;
        handlers.push_back([&callbacks] { ++callbacks; });
        benchmark::DoNotOptimize(handlers.data());
        for (std::function<void()>& handler : handlers) handler();
    });
}

// The floor without the per-op list: one vector reused, so only registering and calling remain.
void ThenOnPendingStdFunctionReused(benchmark::State& state) {
    std::int64_t callbacks = 0;
    std::vector<std::function<void()>> handlers;
    handlers.reserve(1);
    MeasureOps(state, callbacks, [&callbacks, &handlers] {
        handlers.push_back([&callbacks] { ++callbacks; });
        benchmark::DoNotOptimize(handlers.data());
        for (std::function<void()>& handler : handlers) handler();
        handlers.clear();
    });
}

BENCHMARK(ThenOnPendingKiwo)->Name("ThenOnPending/Kiwo");
BENCHMARK(ThenOnPendingBoostSync)->Name("ThenOnPending/BoostFuture_launch_sync");
BENCHMARK(ThenOnPendingStdFunction)->Name("ThenOnPending/StdFunctionVector");
BENCHMARK(ThenOnPendingStdFunctionReused)->Name("ThenOnPending/StdFunctionVectorReused");

// ---------------------------------------------------------------------------------------------
// 2. Then on an already resolved task
// ---------------------------------------------------------------------------------------------

void ThenOnResolvedKiwo(benchmark::State& state) {
    std::int64_t callbacks = 0;
    const IKiwoTask<>& completed = KiwoTasksUtilities::CompletedTask();
    MeasureOps(state, callbacks, [&callbacks, &completed] {
        const IKiwoTask<> next = completed.Then([&callbacks] { ++callbacks; });
        benchmark::DoNotOptimize(next.Get());
    });
}

void ThenOnResolvedBoostSync(benchmark::State& state) {
    std::int64_t callbacks = 0;
    MeasureOps(state, callbacks, [&callbacks] {
        boost::future<void> next =
            boost::make_ready_future().then(boost::launch::sync, [&callbacks](boost::future<void>) { ++callbacks; });
        benchmark::DoNotOptimize(next);
    });
}

BENCHMARK(ThenOnResolvedKiwo)->Name("ThenOnResolved/Kiwo");
BENCHMARK(ThenOnResolvedBoostSync)->Name("ThenOnResolved/BoostReadyFuture_launch_sync");

// ---------------------------------------------------------------------------------------------
// 3. Coroutine flows
// ---------------------------------------------------------------------------------------------

IKiwoTask<> AwaitThenCount(IKiwoTask<> task, std::int64_t& callbacks) {
    co_await task;
    ++callbacks;
}

IKiwoTask<> AwaitCompletedTimes(int awaits) {
    for (int i = 0; i < awaits; ++i) co_await KiwoTasksUtilities::CompletedTask();
}

// A flow suspended on a pending task, resumed by the source's Resolve; the op includes the flow's
// frame and the source.
void FlowAwaitPendingKiwo(benchmark::State& state) {
    std::int64_t callbacks = 0;
    MeasureOps(state, callbacks, [&callbacks] {
        KiwoTaskCompletionSource<> source;
        const IKiwoTask<> flow = AwaitThenCount(source.Task(), callbacks);
        source.Resolve();
        benchmark::DoNotOptimize(flow.Get());
    });
}

// One flow awaiting the shared completed task `state.range(0)` times; items are awaits.
void FlowAwaitCompletedKiwo(benchmark::State& state) {
    const int awaits = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const IKiwoTask<> flow = AwaitCompletedTimes(awaits);
        benchmark::DoNotOptimize(flow.Get());
    }
    state.SetItemsProcessed(state.iterations() * awaits);
}

BENCHMARK(FlowAwaitPendingKiwo)->Name("FlowAwaitPending/Kiwo");
BENCHMARK(FlowAwaitCompletedKiwo)->Name("FlowAwaitCompleted/Kiwo")->Arg(1000);

// ---------------------------------------------------------------------------------------------
// 4. WaitAll of pending tasks, then resolving them all
// ---------------------------------------------------------------------------------------------

// boost::when_all has no launch policy: over futures that are not deferred it starts a thread
// that blocks on them, so it has no single-threaded counterpart here.
void WaitAllKiwo(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::int64_t joins = 0;
    MeasureOps(state, joins, [&joins, count] {
        std::vector<KiwoTaskCompletionSource<>> sources(count);
        std::vector<IKiwoTask<>> pending;
        pending.reserve(count);
        for (const KiwoTaskCompletionSource<>& source : sources) pending.push_back(source.Task());
        const IKiwoTask<> all = KiwoTasksUtilities::WaitAll(pending);
        for (const KiwoTaskCompletionSource<>& source : sources) source.Resolve();
        if (all.Status() == KiwoTaskStatus::Resolved) ++joins;
    });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(WaitAllKiwo)->Name("WaitAll/Kiwo")->Arg(100);

// ---------------------------------------------------------------------------------------------
// 5. One frame with many pending delays
// ---------------------------------------------------------------------------------------------

// Each delay lasts an hour of game time (216,000 frames), far more than a run covers.
void FrameWithPendingDelays(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    engine::FrameDriver frames;
    std::vector<IKiwoTask<>> delays;
    delays.reserve(count);
    for (std::size_t i = 0; i < count; ++i) delays.push_back(KiwoTasksUtilities::Delay(3'600'000));
    frames.RunFrame();  // both queue buffers reach their full size

    for (auto _ : state) frames.RunFrame();

    std::uint64_t allocations = 0;
    constexpr int CountedFrames = 10;
    {
        AllocationCounter counter;
        frames.RunFrames(CountedFrames);
        allocations = counter.Count();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / CountedFrames;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (const IKiwoTask<>& delay : delays) {
        if (delay.Status() != KiwoTaskStatus::Pending) {
            state.SkipWithError("a delay completed during the run: the frames did not all see every delay");
            break;
        }
    }
}

BENCHMARK(FrameWithPendingDelays)->Name("FramePendingDelays/Kiwo")->Arg(10'000);

// ---------------------------------------------------------------------------------------------
// 6. Allocation targets, printed before the benchmarks run
// ---------------------------------------------------------------------------------------------

/// Allocations of `Then` alone, on pending tasks made beforehand.
double AllocationsPerPendingThen() {
    std::vector<KiwoTaskCompletionSource<>> sources(CountedRuns);
    std::vector<IKiwoTask<>> continuations;
    continuations.reserve(sources.size());
    std::int64_t callbacks = 0;
    std::uint64_t allocations = 0;
    {
        AllocationCounter counter;
        for (const KiwoTaskCompletionSource<>& source : sources) {
            continuations.push_back(source.Task().Then([&callbacks] { ++callbacks; }));
        }
        allocations = counter.Count();
    }
    for (const KiwoTaskCompletionSource<>& source : sources) source.Resolve();
    return static_cast<double>(allocations) / CountedRuns;
}

std::uint64_t AllocationsOfCompletedAwaitFlow(int awaits) {
    AllocationCounter counter;
    const IKiwoTask<> flow = AwaitCompletedTimes(awaits);
    benchmark::DoNotOptimize(flow.Get());
    return counter.Count();
}

/// Allocations of the awaits alone: a flow with one await against the same flow with
/// `CountedRuns` more, so the flow's frame cancels out.
double AllocationsPerCompletedAwait() {
    AllocationsOfCompletedAwaitFlow(1);  // makes the shared completed task outside the counts
    const std::uint64_t one = AllocationsOfCompletedAwaitFlow(1);
    const std::uint64_t many = AllocationsOfCompletedAwaitFlow(1 + CountedRuns);
    return (static_cast<double>(many) - static_cast<double>(one)) / CountedRuns;
}

void PrintTarget(const char* what, double allocations, double atMost) {
    std::printf("allocations per %s: %g (target: at most %g, %s)\n", what, allocations, atMost,
                allocations <= atMost ? "holds" : "DOES NOT HOLD");
}

}  // namespace

int main(int argc, char** argv) {
    PrintTarget("untyped Then on a pending task", AllocationsPerPendingThen(), 3);
    PrintTarget("co_await of a completed task", AllocationsPerCompletedAwait(), 0);
    std::fflush(stdout);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
