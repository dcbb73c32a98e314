/*
 * Simulates a small race with coroutines on the engine's clock. RunHeadlessDemo creates the
 * engine, starts Race and runs frames until that task is no longer pending. Race awaits the
 * countdown, then all runners together under a time limit; the runners share one DemoOutcome, and
 * the order in which they append to it decides their places.
 */
#include "app/HeadlessDemo.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "tasks/Tasks.h"

namespace app {

namespace {

using tasks::IKiwoTask;
using tasks::KiwoTasksUtilities;

constexpr int SectionsPerTrack = 4;

std::string RunnerName(int index) { return index == 0 ? "Player" : fmt::format("Bot {0}", index); }

IKiwoTask<> Countdown(std::ostream& out) {
    for (int count = 3; count > 0; --count) {
        out << fmt::format("  {0}...\n", count);
        const IKiwoTask<> second = KiwoTasksUtilities::Delay(1000);
        co_await second;
    }
    out << "  Go!\n";
}

/// One runner crossing its sections; each section takes a random 2 to 5 seconds.
IKiwoTask<> Run(int index, DemoOutcome& outcome, std::ostream& out, tasks::CancellationToken raceToken) {
    for (int section = 1; section <= SectionsPerTrack; ++section) {
        // Four sections of 2 to 5 s make a whole run last about 8 to 20 s. The token lets a
        // time-out interrupt the wait.
        const IKiwoTask<> crossing = KiwoTasksUtilities::Delay(engine::Random::Range(2000, 5001), raceToken);
        co_await crossing;
    }
    outcome.Places.push_back(RunnerName(index));
    // The place is the list's size after the append: the third to arrive makes it 3.
    out << fmt::format("  {0} finishes, place {1}\n", RunnerName(index), outcome.Places.size());
}

// The references are used across suspensions, so the caller must keep all three objects alive
// until the task ends.
IKiwoTask<> Race(const DemoOptions& options, DemoOutcome& outcome, std::ostream& out) {
    tasks::CancellationTokenSource raceCancellation;
    const IKiwoTask<> countdown = Countdown(out);
    co_await countdown;
    std::vector<IKiwoTask<>> runners;
    for (int i = 0; i < options.Runners; ++i) {
        runners.push_back(Run(i, outcome, out, raceCancellation.Token()));
    }
    // The limit starts after the countdown, which has already been awaited here.
    const auto limit = std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(options.TimeLimitSeconds));
    try {
        const IKiwoTask<> all = KiwoTasksUtilities::WaitAll(runners);
        const IKiwoTask<> race = KiwoTasksUtilities::OrTimeout(all, limit, "Time is up after");
        co_await race;
    } catch (const util::TimeoutException& timeout) {
        outcome.TimeUp = true;
        out << "  " << timeout.what() << '\n';
        // Signals the runners still waiting on a section, which share this token.
        raceCancellation.Cancel();
    }
}

}  // namespace

DemoOutcome RunHeadlessDemo(const DemoOptions& options, std::ostream& out) {
    if (options.Runners < 1 || options.Runners > 5) {
        throw util::ArgumentException("A race has 1 to 5 runners", "Runners");
    }
    engine::Engine engine({.Seed = options.Seed});
    DemoOutcome outcome;
    out << fmt::format("Race of {0} runners, seed {1}, time limit {2} s\n", options.Runners, options.Seed,
                       options.TimeLimitSeconds);
    const IKiwoTask<> race = Race(options, outcome, out);
    // A 60 s limit gives (60 + 10) * 60 + 60 = 4260 frames, or 71 s at 60 frames a second, enough
    // for the 3 s countdown as well.
    const std::int64_t maxFrames = static_cast<std::int64_t>((options.TimeLimitSeconds + 10) * 60) + 60;
    engine.RunUntil([&] { return race.Status() != tasks::KiwoTaskStatus::Pending; }, maxFrames);
    // Passes on errors other than the time-out, which Race handles itself.
    race.ThrowIfError();
    outcome.Frames = engine.Frames().FrameCount();
    out << fmt::format("Race over after {0} frames ({1:.2f} s of game time)\n", outcome.Frames,
                       engine.TimeSinceStart());
    return outcome;
}

}  // namespace app
