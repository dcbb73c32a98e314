// Many seeded autopilot races per level in one process: no bot stuck, nothing logged as an
// error, the memory in use steady. OVANDREL_SOAK_RACES sets the races per level (default 50);
// `ovandrel --headless --autoplay --races 200` prints the full play-quality figures.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/Product.h"
#include "engine/core/ConsoleLog.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace app {
namespace {

constexpr int DefaultRaces = 50;
/// A bot without progress along the graph for this long (race time) is stuck.
constexpr double StuckSeconds = 10.0;
/// How far the resident memory may grow between the first races and the last, in bytes.
constexpr long AllowedGrowth = 16L * 1024 * 1024;

int RacesPerLevel() {
    const char* text = std::getenv("OVANDREL_SOAK_RACES");
    if (!text || !*text) return DefaultRaces;
    const int races = std::atoi(text);
    if (races <= 0) throw std::invalid_argument(std::string("OVANDREL_SOAK_RACES must be a positive number, not ") + text);
    return races;
}

/// The process's resident memory, in bytes.
long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

TEST(AutoplaySoak, ManySeededRacesPerLevelKeepEveryBotMovingWithoutErrorsOrGrowingMemory) {
    DescribeProduct();  // as the program does first: the game's assets
    const int races = RacesPerLevel();
    testsupport::TempFolder data("ovandrel-soak");
    testsupport::ConsoleCapture console;
    long settled = 0;
    int raced = 0;
    for (const char* level : {"Level_one", "Level_two"}) {
        for (int i = 0; i < races; ++i) {
            const std::uint64_t seed = 1000 + static_cast<std::uint64_t>(i);
            const AutoplayRace race = RunAutoplayRace(level, seed, data.Path());
            EXPECT_LT(race.LongestBotStallSeconds, StuckSeconds)
                << level << ", seed " << seed << ": a bot made no progress along the graph for that long";
            EXPECT_TRUE(race.TimeOut || race.Player().Place >= 1) << level << ", seed " << seed;
            // The first races fill the caches (templates, scenes, configuration) once.
            if (++raced == 3) settled = ResidentBytes();
        }
    }
    if (settled > 0) {
        EXPECT_LT(ResidentBytes() - settled, AllowedGrowth) << "memory grows with every race";
    }
    EXPECT_EQ(console.Of(engine::LogType::Error), std::vector<std::string>{});
    EXPECT_EQ(console.Of(engine::LogType::Exception), std::vector<std::string>{});
    EXPECT_EQ(console.Of(engine::LogType::Assert), std::vector<std::string>{});
}

}  // namespace
}  // namespace app
