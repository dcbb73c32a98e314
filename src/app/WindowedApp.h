#pragma once

#include <chrono>
#include <ostream>
#include <vector>

#include "app/Arguments.h"

namespace app {

/// The median and the 99th percentile of a run's frame times, in milliseconds.
struct FrameTimeSummary {
    double MedianMs = 0.0;
    double P99Ms = 0.0;
};

/// Summarises `frameMs` (at least one frame): the median (the mean of the middle two for an even
/// count) and the nearest-rank 99th percentile (the smallest time that 99 % of the frames do not exceed).
FrameTimeSummary SummariseFrameTimes(std::vector<double> frameMs);

/// The time since the process started (from the system's record of its start, else since the
/// first call, which `main` makes first).
std::chrono::duration<double, std::milli> SinceProcessStart();

/// The game in a window (see `Program` and `engine::sdl::WindowedLoop`): on the real clock with
/// vertical sync and the target frame rate as a cap, until the window closes (or SIGINT or SIGTERM
/// arrives) or `--frames` ran out; the preferences are saved at the end. With `--screenshot`, the frames run on the simulated clock in a hidden window and the last
/// one is written as a PNG; with `--bench-frames`, frames run uncapped and their times are
/// printed. Without a display it says so in one line and runs headless (`RunProgram`), unless a
/// screenshot or a benchmark needs the window. Returns the exit status.
int RunWindowed(const Arguments& arguments, std::ostream& out);

}  // namespace app
