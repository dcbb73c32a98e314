#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace app {

/// Settings of the headless demo race.
struct DemoOptions {
    std::uint64_t Seed = 1;
    int Runners = 5;             ///< the player and up to four bots
    double TimeLimitSeconds = 60.0;
};

/// What the demo race ended with.
struct DemoOutcome {
    std::vector<std::string> Places;  ///< runner names in finishing order
    bool TimeUp = false;              ///< the time limit passed before every runner finished
    std::int64_t Frames = 0;          ///< frames run on the simulated clock
};

/// Runs a race of flows on the simulated clock: a countdown, then every runner crossing its track
/// sections after seeded random delays, under a time limit. Prints the race as it goes.
DemoOutcome RunHeadlessDemo(const DemoOptions& options, std::ostream& out);

}  // namespace app
