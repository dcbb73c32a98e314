#include "app/WindowedApp.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/Program.h"
#include "engine/sdl/Window.h"
#include "engine/sdl/WindowedLoop.h"
#include "util/Errors.h"

namespace app {

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

/// Set by SIGINT or SIGTERM while a windowed run lives: the run ends as if its window closed.
volatile std::sig_atomic_t quitSignal = 0;

/// Turns SIGINT and SIGTERM into a request to quit while it lives (SDL is told to leave the
/// signals alone), and puts the previous handlers back.
class QuitOnSignals {
public:
    QuitOnSignals() {
        quitSignal = 0;
        _interrupt = std::signal(SIGINT, [](int) { quitSignal = 1; });
        _terminate = std::signal(SIGTERM, [](int) { quitSignal = 1; });
    }
    ~QuitOnSignals() {
        std::signal(SIGINT, _interrupt);
        std::signal(SIGTERM, _terminate);
    }
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    void (*_interrupt)(int);
    void (*_terminate)(int);
};

/// When the process started, on the boot-time clock, from /proc/self/stat; empty when unknown.
std::optional<Milliseconds> ProcessStartSinceBoot() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: the fields after it are counted from its end.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Fields 3 to 21 precede the start time (field 22), in clock ticks since boot.
    for (int i = 3; i < 22; ++i) {
        if (!(fields >> field)) return std::nullopt;
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return std::nullopt;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (perSecond <= 0) return std::nullopt;
    return Milliseconds(1000.0 * static_cast<double>(ticks) / static_cast<double>(perSecond));
}

Milliseconds BootTimeNow() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return Milliseconds(static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6);
}

}  // namespace

std::chrono::duration<double, std::milli> SinceProcessStart() {
    static const std::optional<Milliseconds> started = ProcessStartSinceBoot();
    static const auto firstCall = std::chrono::steady_clock::now();
    if (started) return BootTimeNow() - *started;
    return std::chrono::steady_clock::now() - firstCall;
}

FrameTimeSummary SummariseFrameTimes(std::vector<double> frameMs) {
    if (frameMs.empty()) throw util::ArgumentException("At least one frame time is needed", "frameMs");
    std::sort(frameMs.begin(), frameMs.end());
    const std::size_t count = frameMs.size();
    const double median =
        count % 2 == 1 ? frameMs[count / 2] : (frameMs[count / 2 - 1] + frameMs[count / 2]) / 2.0;
    // Nearest rank: the ceil(0.99 n)-th smallest time.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(count)));
    return {median, frameMs[std::max<std::size_t>(rank, 1) - 1]};
}

int RunWindowed(const Arguments& arguments, std::ostream& out) {
    const bool screenshot = arguments.Screenshot.has_value();
    const bool bench = arguments.BenchFrames > 0;
    std::optional<engine::sdl::Window> window;
    try {
        window.emplace(engine::sdl::WindowOptions{.Width = arguments.WindowWidth,
                                                  .Height = arguments.WindowHeight,
                                                  .Hidden = screenshot,
                                                  .VSync = !screenshot && !bench});
    } catch (const engine::sdl::NoDisplayError& error) {
        if (screenshot || bench) {
            throw std::runtime_error(std::string(error.what()) + " ('" +
                                     (screenshot ? "--screenshot" : "--bench-frames") + "' needs a window)");
        }
        out << "Ovandrel: " << error.what() << "; running headless instead.\n";
        return RunProgram(arguments, out);
    }

    // A screenshot is of a repeatable moment: the simulated clock. A benchmark runs uncapped.
    engine::EngineOptions clock{.RealTime = !screenshot, .TargetFrameRate = bench ? 0 : 60};
    Program program(arguments, clock);
    engine::sdl::WindowedLoop loop(*window, program.Engine());
    loop.SetOverlay(&program.Engine().Gui());  // what components draw in the immediate-mode step
    out << program.StartLine() << '\n';
    program.LoadFirstScene();
    // The root service sets the game's frame rate when it wakes; a benchmark measures uncapped frames.
    if (bench) program.Engine().Frames().SetTargetFrameRate(0);

    const int frames = screenshot ? arguments.Frames
                       : bench    ? arguments.BenchFrames
                       : arguments.FramesGiven ? arguments.Frames
                                               : -1;
    const QuitOnSignals signals;
    std::vector<double> frameMs;
    if (bench) frameMs.reserve(static_cast<std::size_t>(frames));
    Milliseconds firstFrame{0};
    for (int frame = 0; !loop.QuitRequested() && (frames < 0 || frame < frames); ++frame) {
        if (screenshot && frame == frames - 1) loop.SaveNextFrame(*arguments.Screenshot);
        const auto start = std::chrono::steady_clock::now();
        program.RunFrame([&] { loop.RunFrame(); });
        if (bench) frameMs.push_back(Milliseconds(std::chrono::steady_clock::now() - start).count());
        if (frame == 0) firstFrame = SinceProcessStart();
        if (quitSignal) loop.Input().RequestQuit();
    }
    program.Preferences().Save();
    out << program.EndLine() << '\n';
    if (screenshot) out << "Screenshot of the last frame written to " << arguments.Screenshot->string() << '\n';
    if (bench && !frameMs.empty()) {
        const FrameTimeSummary summary = SummariseFrameTimes(frameMs);
        out << fmt::format(
            "Bench: {0} frames at {1}x{2}; frame time median {3:.2f} ms, p99 {4:.2f} ms; first frame drawn {5:.0f} ms "
            "after the process started\n",
            frameMs.size(), arguments.WindowWidth, arguments.WindowHeight, summary.MedianMs, summary.P99Ms,
            firstFrame.count());
    }
    return 0;
}

}  // namespace app
