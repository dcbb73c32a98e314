// The composition's costs: a service lookup in a root container and from a scene scope, and the
// program's start-up, from process start to the first scene injected.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Program.h"
#include "composition/Container.h"
#include "composition/DIService.h"
#include "engine/core/ConsoleLog.h"
#include "support/AllocationCounter.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

/// Reports the global allocations of a timed loop per lookup.
class LookupAllocations {
public:
    explicit LookupAllocations(benchmark::State& state) : _state(state) {}
    ~LookupAllocations() {
        const auto lookups = std::max<benchmark::IterationCount>(_state.iterations(), 1);
        _state.counters["allocations_per_lookup"] = static_cast<double>(_counter.Count()) / static_cast<double>(lookups);
    }

private:
    benchmark::State& _state;
    benchsupport::AllocationCounter _counter;
};

/// A service with one dependency, as the game's models have.
struct Settings {
    int Volume = 3;
};
struct Coins {
    using ConstructorArguments = composition::Arguments<Settings>;
    explicit Coins(Settings& settings) : Value(settings.Volume) {}
    int Value;
};

void Configure(composition::Container& root) {
    root.Configure([](composition::RegistrationBlock& block) { block.ExportSingleton<Settings>().ExportSingleton<Coins>(); });
    root.Locate<Coins>();  // the first lookup builds it; the benchmarks measure the later ones
}

void BM_ContainerLocate_SingletonInRoot(benchmark::State& state) {
    composition::Container root;
    Configure(root);
    const LookupAllocations allocations(state);
    for (auto _ : state) {
        Coins& coins = root.Locate<Coins>();
        benchmark::DoNotOptimize(&coins);
    }
}
BENCHMARK(BM_ContainerLocate_SingletonInRoot);

void BM_ContainerLocate_SingletonFromSceneScope(benchmark::State& state) {
    composition::Container root;
    Configure(root);
    const auto scope = root.CreateChildScope("Lobby");
    const LookupAllocations allocations(state);
    for (auto _ : state) {
        Coins& coins = scope->Locate<Coins>();  // not in the scope: found in its parent
        benchmark::DoNotOptimize(&coins);
    }
}
BENCHMARK(BM_ContainerLocate_SingletonFromSceneScope);

/// In the process: make the program (registrations, module, engine, preference store) and load
/// and inject the first scene.
void BM_ProgramFirstSceneInProcess(benchmark::State& state) {
    engine::ConsoleLog::SetEcho(false);
    testsupport::TempFolder data("ovandrel-bench");
    const app::Arguments arguments = app::ParseArguments({"--headless", "--data-dir", data.Path().string()});
    for (auto _ : state) {
        std::filesystem::remove(data.Path() / "preferences.db");
        const auto start = std::chrono::steady_clock::now();
        app::Program program(arguments);
        program.LoadFirstScene();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (!program.RootService() || !program.RootService()->ChildContainer()) {
            state.SkipWithError("the first scene was not injected");
            break;
        }
        state.SetIterationTime(elapsed.count());  // the program's teardown is not part of the start-up
    }
    engine::ConsoleLog::SetEcho(true);
}
BENCHMARK(BM_ProgramFirstSceneInProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The whole process: `ovandrel --headless --frames 1`, which ends after the first frame, by
/// then the first scene has been injected and has handed over to the lobby. Each iteration
/// spawns the program and waits for it; the counters give the median, minimum and maximum.
void BM_ProgramStartupProcess(benchmark::State& state) {
    testsupport::TempFolder data("ovandrel-bench");
    const std::string program = OVANDREL_PROGRAM;
    const std::string prefs = (data.Path() / "preferences.db").string();
    std::vector<std::string> arguments{program, "--headless", "--frames", "1", "--prefs", prefs};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string dataVariable = "OVANDREL_DATA_DIR=" + data.Path().string();
    std::vector<char*> envp{dataVariable.data()};
    for (char** variable = environ; *variable; ++variable) {
        if (std::string_view(*variable).rfind("OVANDREL_DATA_DIR=", 0) != 0) envp.push_back(*variable);
    }
    envp.push_back(nullptr);

    std::vector<double> milliseconds;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        int status = 0;
        const bool reaped = failed == 0 && ::waitpid(pid, &status, 0) == pid;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        posix_spawn_file_actions_destroy(&actions);
        if (!reaped || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("the program did not run cleanly: " + program).c_str());
            break;
        }
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000.0);
    }
    if (milliseconds.empty()) return;
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["min_ms"] = milliseconds.front();
    state.counters["max_ms"] = milliseconds.back();
}
BENCHMARK(BM_ProgramStartupProcess)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
