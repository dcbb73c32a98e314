// A race of five runners (the player and four bots) on each shipped level, run headless on the
// simulated clock inside the program itself: the player stands still, the bots run the level's
// waypoints. Prints, per level, the CPU time of the race, the spread of one frame's game update
// and where that time goes, measured with the engine's frame-step probe.
//
//   race_bench [seconds of game time, default 60] [repetitions, default 5]

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/Arguments.h"
#include "app/Product.h"
#include "app/Program.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/PlayerStickmanController.h"
#include "support/TempFolder.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int StepCount = 8;
constexpr std::array<const char*, StepCount> StepNames = {
    "input and poll hooks", "components' fixed step", "physics hook", "components' update",
    "work queue",           "late hooks and step",    "drawing",      "destruction"};

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Adds up the wall time of each step between the engine's marks.
class StepTimes : public engine::FrameStepProbe {
public:
    void StepBegins(engine::FrameStep step) override {
        const SteadyClock::time_point now = SteadyClock::now();
        Close(now);
        _open = static_cast<int>(step);
        _since = now;
    }
    void FrameEnds() override {
        Close(SteadyClock::now());
        _open = -1;
    }

    std::array<double, StepCount> Seconds{};

private:
    void Close(SteadyClock::time_point now) {
        if (_open >= 0) Seconds[_open] += std::chrono::duration<double>(now - _since).count();
    }
    int _open = -1;
    SteadyClock::time_point _since;
};

struct RaceFigures {
    double cpuSeconds = 0.0;                ///< the process's CPU time over the race's frames
    std::vector<double> frameSeconds;       ///< wall time of each frame
    std::array<double, StepCount> steps{};  ///< wall time per step over the race
    int botsFinished = 0;                   ///< bots with a place when the race time is up
};

RaceFigures RaceOnce(const std::string& level, double raceSeconds) {
    testsupport::TempFolder data("ovandrel-race-bench");
    RaceFigures figures;
    {
        app::Program program(app::ParseArguments({"--headless", "--data-dir", data.Path().string()}));
        program.LoadFirstScene();
        program.RunFrame();
        engine::DebugCommands::Shared().Execute("ChangeContext Game " + level);
        engine::Engine& engine = program.Engine();
        engine::World& world = engine.GetWorld();
        const std::size_t players = world.FindObjectsOfType<gameplay::PlayerStickmanController>().size();
        const auto bots = world.FindObjectsOfType<gameplay::BotStickmanController>();
        if (players != 1 || bots.size() != 4) {
            std::fprintf(stderr, "%s: %zu players and %zu bots, not 1 and 4\n", level.c_str(), players, bots.size());
            std::exit(1);
        }

        StepTimes probe;
        engine.SetFrameStepProbe(&probe);
        const double start = engine.TimeSinceStart();
        figures.frameSeconds.reserve(static_cast<std::size_t>(raceSeconds * 60.0) + 16);
        const double cpuStart = ProcessCpuSeconds();
        while (engine.TimeSinceStart() - start < raceSeconds) {
            const SteadyClock::time_point before = SteadyClock::now();
            engine.RunFrame();
            figures.frameSeconds.push_back(std::chrono::duration<double>(SteadyClock::now() - before).count());
        }
        figures.cpuSeconds = ProcessCpuSeconds() - cpuStart;
        engine.SetFrameStepProbe(nullptr);
        figures.steps = probe.Seconds;
        for (const auto* bot : bots) figures.botsFinished += bot->Place() != gameplay::Place::NotFinished ? 1 : 0;
    }
    engine::ApplicationInfo::SetDataFolder({});
    return figures;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const double raceSeconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    app::DescribeProduct();  // as the program's own start does: its assets, wherever this runs
    engine::ConsoleLog::SetEcho(false);
    std::printf("race_bench: build type %s, %u hardware threads, %.0f s of game time, %d runs per level\n",
                OVANDREL_BENCH_BUILD_TYPE, std::thread::hardware_concurrency(), raceSeconds, repetitions);

    // A race that long in which the bots did not get round measures a broken race (the bots
    // finish: at least three of the four get a place inside 60 s on both levels).
    const bool checkFinish = raceSeconds >= 60.0;
    int status = 0;
    for (const char* level : {"Level_one", "Level_two"}) {
        RaceOnce(level, 2.0);  // warm-up: caches, the allocator, the assets read once
        std::vector<double> cpu;
        std::vector<double> frames;
        std::array<double, StepCount> steps{};
        int botsFinished = 4;
        for (int run = 0; run < repetitions; ++run) {
            const RaceFigures figures = RaceOnce(level, raceSeconds);
            botsFinished = std::min(botsFinished, figures.botsFinished);
            cpu.push_back(figures.cpuSeconds);
            frames.insert(frames.end(), figures.frameSeconds.begin(), figures.frameSeconds.end());
            for (int i = 0; i < StepCount; ++i) steps[i] += figures.steps[i];
        }
        double frameTotal = 0.0;
        for (const double f : frames) frameTotal += f;
        double stepTotal = 0.0;
        for (const double s : steps) stepTotal += s;

        std::printf("\n%s: %zu frames per run, at least %d of 4 bots finished in each\n", level,
                    frames.size() / static_cast<std::size_t>(repetitions), botsFinished);
        std::printf("  race CPU time   median %.1f ms, min %.1f ms, max %.1f ms (%.0fx real time at the median)\n",
                    Percentile(cpu, 0.5) * 1e3, *std::min_element(cpu.begin(), cpu.end()) * 1e3,
                    *std::max_element(cpu.begin(), cpu.end()) * 1e3, raceSeconds / Percentile(cpu, 0.5));
        std::printf("  frame           mean %.1f us, p50 %.1f us, p99 %.1f us, max %.1f us\n",
                    frameTotal / static_cast<double>(frames.size()) * 1e6, Percentile(frames, 0.5) * 1e6,
                    Percentile(frames, 0.99) * 1e6, *std::max_element(frames.begin(), frames.end()) * 1e6);
        std::printf("  share of the frames' time by step (%.1f%% of the frame time is inside the steps):\n",
                    frameTotal > 0.0 ? stepTotal / frameTotal * 100.0 : 0.0);
        for (int i = 0; i < StepCount; ++i) {
            std::printf("    %-24s %5.1f%%  %7.1f us per frame\n", StepNames[i], steps[i] / frameTotal * 100.0,
                        steps[i] / static_cast<double>(frames.size()) * 1e6);
        }
        if (checkFinish && botsFinished < 3) {
            std::fprintf(stderr, "%s: only %d bots finished in one of the races: these figures are not of a race\n",
                         level, botsFinished);
            status = 1;
        }
    }
    return status;
}
