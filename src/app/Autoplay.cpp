/*
 * Plays whole races without a window and turns the results into text. RunAutoplay calls
 * RunAutoplayRace once for each seed; that call builds a Program of its own, brings it to the race
 * scene, gives the joystick to an autopilot and samples the runners through the predicate handed
 * to RunUntil. The order of the set-up matters: the level goes into the player's progress before
 * the context changes, and the race's objects are looked up after it. The finished AutoplayRace is
 * plain data that outlives its program, so DescribeRace and SummariseRaces can format it later.
 */
#include "app/Autoplay.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/Program.h"
#include "composition/Container.h"
#include "composition/DIService.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/FloatingJoystick.h"
#include "gameplay/Autopilot.h"
#include "gameplay/BotMoveController.h"
#include "gameplay/BotMovePoint.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/GameSceneLogic.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/StickmanTag.h"
#include "gameplay/UserInputController.h"
#include "progression/LevelsModel.h"
#include "progression/PlayerModelService.h"
#include "progression/ScenesEnum.h"
#include "util/Errors.h"

namespace app {

namespace {

/// The one object of type `T` in the world; an error naming `what` when there is none.
template <class T>
T& Single(engine::World& world, const char* what) {
    const auto found = world.FindObjectsOfType<T>();
    if (found.empty()) throw util::InvalidOperationException(std::string("The race has no ") + what);
    return *found.front();
}

/// A folder of its own for a run's preferences, removed with the object.
class ScratchFolder {
public:
    // Creates missing parent folders first, because mkdtemp makes only the last folder of the
    // path. It replaces the six X characters in place with a unique ending, so the pattern must be
    // a writable string and holds the real path afterwards.
    explicit ScratchFolder(const std::filesystem::path& parent, const std::string& prefix) {
        std::filesystem::create_directories(parent);
        std::string pattern = (parent / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("Cannot make a folder like " + pattern);
        _path = pattern;
    }
    ~ScratchFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor; a
        // folder that can't be removed is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

/// Resets the application's data folder when the race ends, however it ends.
struct DataFolderReset {
    ~DataFolderReset() { engine::ApplicationInfo::SetDataFolder({}); }
};

/// The race's view of one runner.
struct Watched {
    // Not owned: the stickman, the mover and the waypoint belong to the race's world, so an entry
    // is usable only while the program lives.
    gameplay::BaseStickmanController* Stickman = nullptr;
    gameplay::BotMoveController* Move = nullptr;  ///< bots only
    const gameplay::BotMovePoint* LastPoint = nullptr;
    /// The shortest way left to the end from the waypoints headed for since the last respawn.
    float BestRemaining = std::numeric_limits<float>::infinity();
    engine::Vector3 LastPosition{0.0f};
    // Engine time of the last progress; the difference to the current time is how long the bot has
    // been stalled.
    double LastProgress = 0.0;
};

}  // namespace

const char* AutoplayRace::Outcome() const {
    // The time-out comes first because the player's place is then still 0, which would otherwise
    // read as "lose".
    if (TimeOut) return "time-out";
    return Player().Place == 1 ? "win" : "lose";
}

AutoplayRace RunAutoplayRace(const std::string& level, std::uint64_t seed, const std::filesystem::path& dataFolder) {
    // Checked before anything is created, so a wrong name leaves no folder and starts no engine.
    const std::optional<progression::ScenesEnum> scene = RaceLevel(level);
    if (!scene) throw ArgumentError("'--level' expects Level_one or Level_two, not '" + level + "'");
    // The order of these locals matters, since they are destroyed in reverse: the program goes
    // first, then the data folder setting is reset, and only then is the folder itself removed.
    ScratchFolder folder(dataFolder, "race");
    DataFolderReset resetFolder;
    Arguments arguments;
    arguments.Headless = true;
    arguments.Seed = seed;
    arguments.DataFolder = folder.Path();

    AutoplayRace race;
    race.Level = level;
    race.Seed = seed;
    Program program(arguments);
    program.LoadFirstScene();
    // The player models are looked up only after the first scene has loaded and one frame has run.
    program.RunFrame();
    engine::Engine& engine = program.Engine();
    engine::World& world = engine.GetWorld();

    // The race reads its level from the player's progress.
    auto& models = Single<progression::PlayerModelService>(world, "player models");
    if (!models.LevelsModel) throw util::InvalidOperationException("The player's levels model is not loaded");
    models.LevelsModel->SetLevel(*scene);
    engine::DebugCommands::Shared().Execute("ChangeContext Game " + level);

    composition::DIService* service = program.RootService();
    if (!service || !service->RootContainer()) throw util::InvalidOperationException("The race has no root service");
    const auto levels = service->RootContainer()->Locate<config::RemoteConfigsService>().LevelsCollectionConfig;
    // A missing levels collection and an unknown id both end as a null pointer, so one check
    // covers the two cases.
    const config::LevelConfig* levelConfig = levels ? levels->GetById(level) : nullptr;
    if (!levelConfig) throw util::InvalidOperationException("The configuration has no level '" + level + "'");
    race.LevelSeconds = levelConfig->LevelTime;

    // No frame runs between the context change and these lookups, so they rely on the race's
    // objects being in the world once Execute returns. Each throws with the name of what is
    // missing.
    auto& logic = Single<gameplay::GameSceneLogic>(world, "race logic");
    auto& input = Single<gameplay::UserInputController>(world, "joystick");
    auto& screen = Single<gameplay::GameplayUI>(world, "in-race screen");
    gameplay::PlayerStickmanController* player = logic.PlayerStickman();
    if (!player || !input.Joystick()) throw util::InvalidOperationException("The race has no player or joystick");

    auto& autopilot = world.CreateObject("Autopilot").AddComponent<gameplay::Autopilot>();
    // The waypoints passed here also serve the stall measurement below, which asks the same
    // autopilot for remaining distances.
    autopilot.Steer(&player->GetTransform(), input.Joystick(), world.FindObjectsOfType<gameplay::BotMovePoint>());

    // This list and race.Runners are filled in step: index i means the same runner in both, and
    // the player must stay at index 0, where Player() and the end-of-race check expect it.
    std::vector<Watched> runners{{.Stickman = player}};
    race.Runners.push_back({.Name = "Player", .IsPlayer = true, .Place = 0, .FinishSeconds = std::nullopt});
    for (gameplay::BotStickmanController* bot : logic.BotStickmen()) {
        // Only bots get a Move; the player's stays null, which later keeps the player out of the
        // stall measurement.
        runners.push_back({.Stickman = bot, .Move = bot->Owner().GetComponent<gameplay::BotMoveController>()});
        race.Runners.push_back({.Name = bot->StickmanTag() ? bot->StickmanTag()->Tag() : "Bot",
                                .IsPlayer = false,
                                .Place = 0,
                                .FinishSeconds = std::nullopt});
    }

    std::optional<double> start;
    bool over = false;
    // Returns true once the race is fully over. It captures the locals by reference and keeps its
    // state in them between calls.
    const auto watch = [&] {
        const double now = engine.TimeSinceStart();
        if (!start) {
            // The joystick becoming active is taken as the start signal. Setting each LastProgress
            // at that moment keeps the wait before the start out of the stall times.
            if (!input.Joystick()->IsActiveAndEnabled()) return false;
            start = now;
            for (Watched& runner : runners) {
                runner.LastProgress = now;
                runner.LastPosition = runner.Stickman->GetTransform().Position();
            }
        }
        const double sinceStart = now - *start;
        bool allFinished = true;
        for (std::size_t i = 0; i < runners.size(); ++i) {
            Watched& runner = runners[i];
            AutoplayRunner& result = race.Runners[i];
            // The missing FinishSeconds makes this a one-time step: time and place are stored
            // together on the first call that sees a place, so a nonzero Place comes with a time.
            if (!result.FinishSeconds && runner.Stickman->Place() != gameplay::Place::NotFinished) {
                result.FinishSeconds = sinceStart;
                result.Place = static_cast<int>(runner.Stickman->Place());
            }
            // Must come before the continue below, so that the player and bots no longer measured
            // still count towards allFinished.
            if (!result.FinishSeconds) allFinished = false;
            if (!runner.Move || result.FinishSeconds || race.TimeOut) continue;
            // Progress is heading for a waypoint nearer the end than any since the last respawn
            // (going back and forth between the same waypoints is none).
            const engine::Vector3 position = runner.Stickman->GetTransform().Position();
            // A move longer than JumpDistance between two calls is taken as a respawn. Going back
            // to infinity lets a waypoint farther from the end count as progress again.
            if (glm::length(position - runner.LastPosition) > gameplay::Autopilot::JumpDistance) {
                runner.BestRemaining = std::numeric_limits<float>::infinity();
                runner.LastProgress = now;
            }
            runner.LastPosition = position;
            if (runner.Move->CurrentPoint() != runner.LastPoint) {
                runner.LastPoint = runner.Move->CurrentPoint();
                // With a best of 40, a new waypoint with 55 left changes nothing and the stall
                // time keeps growing; one with 32 left becomes the new best and restarts it.
                const float remaining = autopilot.RemainingDistance(runner.LastPoint);
                if (remaining < runner.BestRemaining) {
                    runner.BestRemaining = remaining;
                    runner.LastProgress = now;
                }
            }
            // For example, last progress at 12.0 s and a current time of 15.5 s give a stall of
            // 3.5 s; the maximum is kept over all bots and calls.
            race.LongestBotStallSeconds = std::max(race.LongestBotStallSeconds, now - runner.LastProgress);
        }
        // Comes after the loop, so a finish first seen in this same call is already recorded and
        // isn't mistaken for a time-out. The flag makes it happen once.
        if (!over && !screen.Owner().ActiveInHierarchy()) {
            // The in-race screen goes when the player finishes or the time runs out.
            over = true;
            race.TimeOut = !race.Runners.front().FinishSeconds;
            race.RaceSeconds = race.Runners.front().FinishSeconds.value_or(sinceStart);
        }
        // A time-out ends the run at once. After a player's finish at 40 s on a 60 s level, the
        // run goes on until the last bot finishes or 60 s have passed.
        return over && (allFinished || race.TimeOut || sinceStart >= race.LevelSeconds);
    };
    // A bound for races that never end, at 60 frames a second: a 60 s level gets (60 + 30) * 60 =
    // 5400 frames. The extra 30 s leave room for what passes before the start signal, which the
    // level time doesn't include.
    const auto maxFrames = static_cast<std::int64_t>((race.LevelSeconds + 30.0) * 60.0);
    if (!engine.RunUntil(watch, maxFrames)) {
        throw util::InvalidOperationException(fmt::format("The race on {0} with seed {1} did not end", level, seed));
    }
    return race;
}

std::string DescribeRace(const AutoplayRace& race) {
    std::string text = fmt::format("Race on {0}, seed {1}, time limit {2} s\n", race.Level, race.Seed, race.LevelSeconds);
    // Sorting pointers leaves race.Runners in its own order, with the player first.
    std::vector<const AutoplayRunner*> order;
    for (const AutoplayRunner& runner : race.Runners) order.push_back(&runner);
    std::stable_sort(order.begin(), order.end(), [](const AutoplayRunner* a, const AutoplayRunner* b) {
        // Place 0 sorts as 99, behind the real places 1 to 5; the stable sort keeps runners
        // without a place in their entry order.
        return (a->Place == 0 ? 99 : a->Place) < (b->Place == 0 ? 99 : b->Place);
    });
    for (const AutoplayRunner* runner : order) {
        const std::string who = runner->IsPlayer ? "Player (autopilot)" : "Bot " + runner->Name;
        if (runner->Place == 0) {
            text += fmt::format("  -  {0}: did not finish\n", who);
        } else {
            // Reading the time relies on a nonzero Place coming with FinishSeconds, as
            // RunAutoplayRace stores them.
            text += fmt::format("  {0}. {1}: {2:.2f} s\n", runner->Place, who, *runner->FinishSeconds);
        }
    }
    text += fmt::format("Outcome: {0}\nRace time: {1:.2f} s\n", race.Outcome(), race.RaceSeconds);
    return text;
}

std::string SummariseRaces(const std::vector<AutoplayRace>& races) {
    struct Figures {
        int Runs = 0;
        int Finished = 0;
        int PlaceSum = 0;
        double TimeSum = 0.0;
        int Late = 0;  ///< finished after the time limit
    };
    Figures player;
    Figures bots;
    int wins = 0;
    int botsAllInTime = 0;  ///< races in which every bot finished inside the time limit
    for (const AutoplayRace& race : races) {
        wins += race.Player().Place == 1 ? 1 : 0;
        // The player is passed over, and one bot that is late or never finished is enough to leave
        // the race out. A race without bots counts as in time.
        botsAllInTime += std::all_of(race.Runners.begin(), race.Runners.end(),
                                     [&](const AutoplayRunner& runner) {
                                         return runner.IsPlayer ||
                                                (runner.FinishSeconds && *runner.FinishSeconds <= race.LevelSeconds);
                                     })
                             ? 1
                             : 0;
        for (const AutoplayRunner& runner : race.Runners) {
            Figures& figures = runner.IsPlayer ? player : bots;
            ++figures.Runs;
            // Runners that didn't finish count in Runs but stay out of the sums, so the means
            // cover finishers only.
            if (!runner.FinishSeconds) continue;
            ++figures.Finished;
            figures.PlaceSum += runner.Place;
            figures.TimeSum += *runner.FinishSeconds;
            // A finish exactly on the limit isn't late, in line with the <= used for the bots
            // above.
            figures.Late += *runner.FinishSeconds > race.LevelSeconds ? 1 : 0;
        }
    }
    const auto line = [](const char* who, const Figures& figures) {
        // Also guards the divisions below against a zero count.
        if (figures.Finished == 0) return fmt::format("{0}: none of {1} finished\n", who, figures.Runs);
        // Places 1, 2 and 4 sum to 7, which over 3 finishers prints as a mean place of 2.33.
        return fmt::format("{0}: {1} of {2} finished ({3} after the time limit), mean place {4:.2f}, mean finishing "
                           "time {5:.2f} s\n",
                           who, figures.Finished, figures.Runs, figures.Late,
                           static_cast<double>(figures.PlaceSum) / figures.Finished, figures.TimeSum / figures.Finished);
    };
    const std::size_t count = races.size();
    // The heading takes the level and the seed range from the first and last race, so it expects
    // races on one level in seed order. An empty list gives an empty name and zeros.
    std::string text = fmt::format("{0} races on {1}, seeds {2} to {3}\n", count, count ? races.front().Level : "",
                                   count ? races.front().Seed : 0, count ? races.back().Seed : 0);
    text += fmt::format("Player win rate: {0:.1f}% ({1} of {2})\n", count ? 100.0 * wins / count : 0.0, wins, count);
    text += line("Player", player);
    text += line("Bots", bots);
    text += fmt::format("Races in which every bot finished inside the time limit: {0} of {1}\n", botsAllInTime, count);
    return text;
}

int RunAutoplay(const Arguments& arguments, std::ostream& out) {
    // Holds the folders of the single races, so removing it at the end also clears whatever they
    // left.
    const ScratchFolder scratch(arguments.DataFolder.value_or(std::filesystem::temp_directory_path()), "ovandrel-autoplay");
    if (arguments.Races == 0) {
        out << DescribeRace(RunAutoplayRace(arguments.Level, arguments.Seed, scratch.Path()));
        return 0;
    }
    std::vector<AutoplayRace> races;
    for (int i = 0; i < arguments.Races; ++i) {
        // Seeds count up from the given one: seed 7 with three races runs 7, 8 and 9. Each line is
        // written as soon as its race ends, so earlier results are already out if a later race
        // throws.
        races.push_back(RunAutoplayRace(arguments.Level, arguments.Seed + static_cast<std::uint64_t>(i), scratch.Path()));
        const AutoplayRace& race = races.back();
        out << fmt::format("Seed {0}: {1}, place {2}, race time {3:.2f} s\n", race.Seed, race.Outcome(),
                           race.Player().Place == 0 ? std::string("-") : std::to_string(race.Player().Place),
                           race.RaceSeconds);
    }
    out << SummariseRaces(races);
    return 0;
}

}  // namespace app
