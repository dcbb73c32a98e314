// The main thread's cost of the game's statistics in a headless session of the program itself:
// the lobby runs on the simulated clock for some minutes of game time, once with the root
// services as the program makes them (the statistics post to a statistics service running in
// this process on loopback), once with the same services but the statistics never created (the
// baseline), and once as the baseline with one game-time wait of an hour pending (the control:
// the statistics' frame-rate loop waits with such a wait, which the frame loop checks every
// frame). The three runs take turns, so that each sees the same state of the machine.
//
// Each frame is timed on the main thread (wall time and the thread's own CPU time) and sorted by
// what the statistics did in it: a frame that hands an event over ("sending"), a frame that starts
// with a post under way ("in flight"; the last of them takes the answer), or neither ("ordinary").
// The sending frames are also compared with the baseline's frames of the same numbers (the
// simulated clock makes frame N the same moment of game time in every run). Game time runs far
// faster than real time here, so a post's answer comes some frames after it left, not in the
// next frame as it would at 60 frames a second. The statistics service's threads share the
// process: given two CPUs or more (`taskset -c 5,6`), the main thread runs alone on the first and
// the service on the others; given one, they share it, and a frame's wall time can then include
// the service's work (its CPU time does not). The allocation counts are the whole process's.
//
//   stat_service_bench [minutes of game time, default 5] [runs of each, default 5] [level]
//
// With a level ("Level_one", "Level_two") the session races it (five runners, the player
// standing still) instead of staying in the lobby; the race ends after its time limit and the
// session goes on with its result.

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analytics/AnalyticsEndpoints.h"
#include "app/Arguments.h"
#include "app/InitDiConfigurationModule.h"
#include "app/Product.h"
#include "app/Program.h"
#include "composition/DIService.h"
#include "composition/SocialSdkService.h"
#include "config/ConfigEndpoints.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "progression/CheatsService.h"
#include "progression/StatService.h"
#include "remotelog/VantixEndpoints.h"
#include "remotelog/VantixService.h"
#include "services/StatsServer.h"
#include "support/AllocationCounter.h"
#include "support/ClosedPort.h"
#include "support/TempFolder.h"
#include "tasks/CancellationToken.h"
#include "tasks/KiwoTasksUtilities.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

/// The program's root module without the statistics: the same registrations, and the same eager
/// creations except the statistics service (nobody else looks it up, so it is never built).
class WithoutStatistics final : public composition::IDiConfigurationModule {
public:
    void Configure(composition::RegistrationBlock& registrationBlock) override { _module.Configure(registrationBlock); }
    void ForceCreateInstances(composition::Container& container) override {
        container.Locate<composition::SocialSdkService>();
        container.Locate<remotelog::VantixService>();
        if (engine::ApplicationInfo::IsDevelopmentBuild()) container.Locate<progression::CheatsService>();
    }

private:
    app::InitDiConfigurationModule _module;
};

/// The CPUs the process may run on when it starts.
const cpu_set_t& AllowedCpus() {
    static const cpu_set_t allowed = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) != 0) std::perror("sched_getaffinity");
        return set;
    }();
    return allowed;
}

/// The first allowed CPU alone: the main thread's, when there are others for the service.
cpu_set_t MainCpu() {
    const cpu_set_t& allowed = AllowedCpus();
    if (CPU_COUNT(&allowed) < 2) return allowed;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &set);
            break;
        }
    }
    return set;
}

/// The allowed CPUs but the main thread's: the statistics service's threads, which inherit the
/// affinity of the thread that starts them. All of them when there is only one.
cpu_set_t ServiceCpus() {
    const cpu_set_t& allowed = AllowedCpus();
    if (CPU_COUNT(&allowed) < 2) return allowed;
    cpu_set_t set = allowed;
    const cpu_set_t main = MainCpu();
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &main)) CPU_CLR(cpu, &set);
    }
    return set;
}

/// Moves the calling thread to `cpus`.
void SetAffinity(const cpu_set_t& cpus) {
    if (sched_setaffinity(0, sizeof(cpus), &cpus) != 0) std::perror("sched_setaffinity");
}

std::int64_t ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

enum class FrameKind { Ordinary, Sending, InFlight };

/// One frame's main-thread time.
struct Frame {
    double wallUs = 0.0;
    double cpuUs = 0.0;
    std::uint64_t allocations = 0;  ///< heap allocations in the process while it ran (any thread)
    FrameKind kind = FrameKind::Ordinary;
    bool answered = false;  ///< a post's answer was handled in it
};

struct RunFigures {
    std::vector<Frame> frames;  ///< from the first measured frame on, by number
    std::string scene;          ///< the active scene at the end
    std::size_t objects = 0;    ///< objects in the world at the end
    bool settled = false;       ///< nothing was in flight when the measured frames began
    std::size_t sent = 0;       ///< events handed over in the measured frames
    std::size_t delivered = 0;  ///< of all events of the run, delivered ...
    std::size_t failed = 0;     ///< ... failed ...
    std::size_t dropped = 0;    ///< ... and dropped for want of room
    std::size_t stored = 0;     ///< events the statistics service stored ...
    std::size_t storedFps = 0;  ///< ... of them frame-rate events
};

/// What a session runs with.
enum class Variant {
    WithStatistics,   ///< the program's root services
    Without,          ///< the same without the statistics: the baseline
    WithoutPlusWait,  ///< the baseline with one game-time wait of an hour pending all along
};

/// Frames before the measured ones: the lobby loaded and the launch's session events answered.
constexpr int SettleFrames = 300;

/// One session of `minutes` of game time in the lobby, or in a race of `level` when one is named.
RunFigures RunSession(Variant variant, double minutes, const std::string& level) {
    const bool withStatistics = variant == Variant::WithStatistics;
    testsupport::TempFolder data("ovandrel-stat-service-bench");
    services::StatsSettings settings;
    settings.dataDir = data.Path() / "stats-service";
    services::StatsServer server(settings);
    // The service's threads take the CPUs after the first one, the main thread the first alone.
    SetAffinity(ServiceCpus());
    server.Start();
    SetAffinity(MainCpu());

    // Only loopback: the statistics go to the server above, the configuration and the remote log
    // to a port nobody listens on (both runs alike).
    analytics::AnalyticsEndpoints statsEndpoints;
    statsEndpoints.Development = statsEndpoints.Production = server.BaseUrl();
    const analytics::AnalyticsEndpoints::Scope statsScope(statsEndpoints);
    const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
    config::ConfigEndpoints configEndpoints;
    configEndpoints.Development = configEndpoints.Production = closed;
    const config::ConfigEndpoints::Scope configScope(configEndpoints);
    remotelog::VantixEndpoints logEndpoints;
    logEndpoints.Development = logEndpoints.Production = closed;
    const remotelog::VantixEndpoints::Scope logScope(logEndpoints);

    RunFigures figures;
    {
        app::Program program(app::ParseArguments({"--headless", "--data-dir", (data.Path() / "game").string()}));
        if (!withStatistics) {
            composition::DIService::SetApplicationModule([] { return std::make_shared<WithoutStatistics>(); });
        }
        program.LoadFirstScene();
        program.RunFrame();  // the lobby
        if (!level.empty()) engine::DebugCommands::Shared().Execute("ChangeContext Game " + level);
        engine::Engine& engine = program.Engine();
        const progression::StatsEventSender* sender = nullptr;
        if (withStatistics) {
            sender = &program.RootService()->RootContainer()->Locate<progression::StatService>().EventsSender();
        }

        // The frame-rate loop waits with a game-time delay checked every frame; the control
        // variant has one such wait of its own, so that its figures show what that check costs.
        tasks::CancellationTokenSource waitSource;
        if (variant == Variant::WithoutPlusWait) {
            tasks::KiwoTasksUtilities::RethrowError(
                tasks::KiwoTasksUtilities::Delay(std::chrono::hours(1), waitSource.Token()), true);
        }

        // The lobby loaded, and the launch's session events answered (in real time: the frames
        // wait a little), before measuring; the same frames in every variant, so that frame N of
        // the measured ones is the same moment of game time in each.
        for (int frame = 1; frame < SettleFrames; ++frame) {
            program.RunFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        figures.settled = !sender || sender->InFlight() == 0;

        const double end = minutes * 60.0 + 30.0;  // the last minute's post answered too
        figures.frames.reserve(static_cast<std::size_t>(end * 60.0) + 16);
        const benchsupport::AllocationCounter allocations;
        while (engine.TimeSinceStart() < end) {
            const std::uint64_t allocationsBefore = allocations.Count();
            const std::size_t sentBefore = sender ? sender->Statistics().Sent : 0;
            const std::size_t answeredBefore =
                sender ? sender->Statistics().Delivered + sender->Statistics().Failed : 0;
            const bool inFlight = sender && sender->InFlight() > 0;
            const std::int64_t cpuBefore = ThreadCpuNanoseconds();
            const SteadyClock::time_point before = SteadyClock::now();
            engine.RunFrame();
            const SteadyClock::time_point after = SteadyClock::now();
            const std::int64_t cpuAfter = ThreadCpuNanoseconds();
            const std::uint64_t allocationsAfter = allocations.Count();
            Frame frame;
            frame.wallUs = std::chrono::duration<double, std::micro>(after - before).count();
            frame.cpuUs = static_cast<double>(cpuAfter - cpuBefore) * 1e-3;
            frame.allocations = allocationsAfter - allocationsBefore;
            if (sender) {
                const bool sent = sender->Statistics().Sent != sentBefore;
                figures.sent += sender->Statistics().Sent - sentBefore;
                frame.kind = sent ? FrameKind::Sending : inFlight ? FrameKind::InFlight : FrameKind::Ordinary;
                frame.answered = sender->Statistics().Delivered + sender->Statistics().Failed != answeredBefore;
            }
            figures.frames.push_back(frame);
        }
        figures.scene = engine.Scenes().ActiveSceneName();
        figures.objects = engine.GetWorld().ObjectCount();
        waitSource.Cancel();
        if (sender) {
            figures.delivered = sender->Statistics().Delivered;
            figures.failed = sender->Statistics().Failed;
            figures.dropped = sender->Statistics().Dropped;
        }
    }
    const services::StatsSummary summary = server.Service().Store().Summarize({});
    figures.stored = static_cast<std::size_t>(summary.total);
    figures.storedFps = static_cast<std::size_t>(summary.fps.count);
    server.Stop();
    engine::ApplicationInfo::SetDataFolder({});
    return figures;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

/// The wall and CPU times of a set of frames.
struct Times {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::uint64_t allocations = 0;
    void Add(const Frame& frame) {
        wall.push_back(frame.wallUs);
        cpu.push_back(frame.cpuUs);
        allocations += frame.allocations;
    }
};

void PrintRow(const char* name, const Times& times) {
    if (times.wall.empty()) {
        std::printf("  %-34s %8s\n", name, "none");
        return;
    }
    std::printf("  %-34s %8zu   %7.2f %7.2f %8.2f   %7.2f %7.2f %8.2f   %9.3f\n", name, times.wall.size(),
                Percentile(times.wall, 0.5), Percentile(times.wall, 0.99),
                *std::max_element(times.wall.begin(), times.wall.end()), Percentile(times.cpu, 0.5),
                Percentile(times.cpu, 0.99), *std::max_element(times.cpu.begin(), times.cpu.end()),
                static_cast<double>(times.allocations) / static_cast<double>(times.wall.size()));
}

}  // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string level = argc > 3 ? argv[3] : "";
    if (minutes < 1.0) {
        std::fprintf(stderr, "stat_service_bench: at least one minute of game time (one frame-rate event)\n");
        return 2;
    }
    const int allowedCpus = CPU_COUNT(&AllowedCpus());
    app::DescribeProduct();  // as the program's own start does: its assets, wherever this runs
    engine::ConsoleLog::SetEcho(false);
    std::printf(
        "stat_service_bench: build type %s, %u hardware threads, %.1f min of game time in %s, %d runs of each\n",
        OVANDREL_BENCH_BUILD_TYPE, std::thread::hardware_concurrency(), minutes,
        level.empty() ? "the lobby" : level.c_str(), runs);
    if (allowedCpus < 2) {
        std::printf("one CPU allowed: the main thread shares it with the statistics service's threads\n");
    } else {
        std::printf(
            "%d CPUs allowed: the main thread on the first alone, the statistics service's threads on the "
            "others\n",
            allowedCpus);
    }

    // Warm-up: caches, the allocator, the assets read once.
    for (const Variant variant : {Variant::WithStatistics, Variant::Without, Variant::WithoutPlusWait}) {
        const RunFigures warmUp = RunSession(variant, 1.0, level);
        std::printf("%s: the scene %s with %zu objects at the end of the session\n",
                    variant == Variant::WithStatistics ? "with the statistics"
                    : variant == Variant::Without      ? "without them"
                                                       : "without them, one wait pending",
                    warmUp.scene.c_str(), warmUp.objects);
    }

    Times baseAll;
    Times baseWait;
    Times baseAtSends;
    Times ordinary;
    Times sending;
    Times inFlight;
    Times answering;
    std::vector<double> sendExtraWall;  // a sending frame less the baseline's frame of the same number
    std::vector<double> sendExtraCpu;
    std::vector<double> postExtraCpu;  // the whole post (sending and in-flight frames) less the baseline's
    int status = 0;
    const auto expectedFps = static_cast<std::size_t>(minutes);
    for (int run = 0; run < runs; ++run) {
        const RunFigures with = RunSession(Variant::WithStatistics, minutes, level);
        const RunFigures without = RunSession(Variant::Without, minutes, level);
        const RunFigures control = RunSession(Variant::WithoutPlusWait, minutes, level);
        for (const Frame& frame : control.frames) baseWait.Add(frame);
        // Every frame-rate event handed over, delivered and stored: otherwise these are not the
        // figures of a service that sends (the launch's three or two session events come first).
        if (!with.settled || with.sent != expectedFps || with.failed != 0 || with.dropped != 0 ||
            with.delivered != with.stored || with.storedFps != expectedFps) {
            std::fprintf(stderr,
                         "run %d: settled %d, %zu frame-rate events sent (expected %zu), %zu delivered, %zu failed, "
                         "%zu dropped, "
                         "%zu stored (%zu of the frame rate)\n",
                         run, with.settled ? 1 : 0, with.sent, expectedFps, with.delivered, with.failed, with.dropped,
                         with.stored, with.storedFps);
            status = 1;
        }
        if (without.stored != 0) {
            std::fprintf(stderr, "run %d without the statistics: %zu events stored\n", run, without.stored);
            status = 1;
        }
        const std::size_t count = std::min(with.frames.size(), without.frames.size());
        double postCpu = 0.0;
        double postBaseCpu = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const Frame& frame = with.frames[i];
            const Frame& base = without.frames[i];
            baseAll.Add(base);
            switch (frame.kind) {
                case FrameKind::Ordinary: ordinary.Add(frame); break;
                case FrameKind::Sending:
                    sending.Add(frame);
                    baseAtSends.Add(base);
                    sendExtraWall.push_back(frame.wallUs - base.wallUs);
                    sendExtraCpu.push_back(frame.cpuUs - base.cpuUs);
                    break;
                case FrameKind::InFlight: inFlight.Add(frame); break;
            }
            if (frame.answered) answering.Add(frame);
            if (frame.kind != FrameKind::Ordinary) {
                postCpu += frame.cpuUs;
                postBaseCpu += base.cpuUs;
            }
        }
        postExtraCpu.push_back((postCpu - postBaseCpu) / static_cast<double>(with.sent ? with.sent : 1));
    }

    std::printf("\nframe times in microseconds, main thread\n");
    std::printf("  %-34s %8s   %7s %7s %8s   %7s %7s %8s   %9s\n", "frames", "count", "wall p50", "p99", "max",
                "cpu p50", "p99", "max", "allocs");
    PrintRow("without statistics: all", baseAll);
    PrintRow("without, one wait pending: all", baseWait);
    PrintRow("with statistics: ordinary", ordinary);
    PrintRow("with statistics: sending", sending);
    PrintRow("without: same frames as sending", baseAtSends);
    PrintRow("with statistics: post in flight", inFlight);
    PrintRow("with statistics: answer handled", answering);
    std::printf(
        "\nsending frame less the baseline's frame of the same number: wall p50 %.2f us, max %.2f us; "
        "cpu p50 %.2f us, max %.2f us\n",
        Percentile(sendExtraWall, 0.5),
        sendExtraWall.empty() ? 0.0 : *std::max_element(sendExtraWall.begin(), sendExtraWall.end()),
        Percentile(sendExtraCpu, 0.5),
        sendExtraCpu.empty() ? 0.0 : *std::max_element(sendExtraCpu.begin(), sendExtraCpu.end()));
    std::printf(
        "a whole post (its sending and in-flight frames) less the baseline's same frames, cpu, per run: "
        "p50 %.2f us, max %.2f us per event\n",
        Percentile(postExtraCpu, 0.5),
        postExtraCpu.empty() ? 0.0 : *std::max_element(postExtraCpu.begin(), postExtraCpu.end()));
    return status;
}
