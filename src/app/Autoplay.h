#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Arguments.h"

namespace app {

/// How one runner did in an autopilot race.
struct AutoplayRunner {
    std::string Name;                     ///< "Player" or the bot's tag
    bool IsPlayer = false;
    int Place = 0;                        ///< 1 to 5; 0 when the runner did not finish
    std::optional<double> FinishSeconds;  ///< from the start signal to the finish line, in game time
};

/// What an autopilot race ended with.
struct AutoplayRace {
    std::string Level;
    std::uint64_t Seed = 0;
    /// The player first, then the bots in start order.
    std::vector<AutoplayRunner> Runners;
    bool TimeOut = false;        ///< the level time ran out before the player finished
    double RaceSeconds = 0.0;    ///< from the start signal to the player's finish or the time-out
    double LevelSeconds = 0.0;   ///< the level's time limit
    /// The longest time, in seconds of race time, that a bot still running went without progress
    /// along the graph: heading for a waypoint nearer the end than any since its last respawn (a
    /// respawn counts as progress; a bot without any for long is stuck).
    double LongestBotStallSeconds = 0.0;

    /// The player's entry.
    const AutoplayRunner& Player() const { return Runners.front(); }
    /// "win", "lose" (finished, not first) or "time-out".
    const char* Outcome() const;
};

/// Races `level` ("Level_one" or "Level_two") once with the engine seeded by `seed`, the player
/// steered by `gameplay::Autopilot` through the level's joystick. The game runs as the program
/// runs it, with its preferences in a folder of its own under `dataFolder` (removed afterwards),
/// so no race changes the next. The race goes on after the player's finish until every runner
/// has finished or the level time has passed since the start signal.
AutoplayRace RunAutoplayRace(const std::string& level, std::uint64_t seed, const std::filesystem::path& dataFolder);

/// The text of one race: each runner's place and time, the outcome and the race time.
std::string DescribeRace(const AutoplayRace& race);

/// The text of many races: the player's win rate, and the mean place and finishing time of the
/// player and of the bots.
std::string SummariseRaces(const std::vector<AutoplayRace>& races);

/// `--autoplay`: one race with `--seed`, or with `--races N` the seeds from `--seed` on, in a
/// temporary data folder unless `--data-dir` names one. Prints each race (one line per race with
/// `--races`) and the summary. Returns the exit status.
int RunAutoplay(const Arguments& arguments, std::ostream& out);

}  // namespace app
