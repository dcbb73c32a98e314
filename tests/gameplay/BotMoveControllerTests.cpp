/*
 * Runs bots along small waypoint graphs and checks where they head, when they wait, and how falls,
 * respawns and shutdown affect the run. A graph written as PointSpec entries becomes BotMovePoint
 * objects, a bot is injected with a list of them, and TurnOnInput starts its flow; frames then
 * advance it. CurrentPoint tells the waypoint the bot heads for and PreviousPoint the last one it
 * reached, which is how arrivals are recognised. BotRace bundles this on a wide floor, while some
 * tests build a MovementRig with ground of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "BotTestSupport.h"
#include "MovementTestSupport.h"
#include "engine/anim/AnimComponents.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsComponents.h"
#include "tasks/KiwoTasksUtilities.h"

namespace gameplay {
namespace {

using engine::Vector3;
using namespace gameplay::testing;

/// A bot that can be held in place (a zero speed multiplier), so where it stands is exact.
class HeldBot : public BotMoveController {
public:
    void Hold() { _speedMultiplier = 0.0f; }
};

/// A race on a wide floor: the rig, the waypoint graph and one bot.
class BotRace {
public:
    explicit BotRace(const std::vector<PointSpec>& points, const std::vector<std::string>& platforms = {}) {
        // The fixed seed makes draws from engine::Random repeat, so a run of arrivals that fails
        // can be seen again. The floor reaches 30 m from the origin on each side, which bounds
        // where waypoints can stand.
        engine::Random::Seed(11);
        _rig.Ground(Vector3(0.0f), Vector3(60.0f, 1.0f, 60.0f));
        Points = LoadGraph(_rig.Engine().GetWorld(), points, platforms);
    }

    MovementRig& Rig() { return _rig; }

    /// A bot at `feet` given the level's waypoints in list order `order` (ids), all by default.
    template <class Controller = BotMoveController>
    Controller& Bot(const Vector3& feet, const std::vector<std::string>& order = {}) {
        std::vector<BotMovePoint*> list;
        // An id that is not in the graph would put a null pointer into the list. An empty `order`
        // means all waypoints, so a bot without any has to be made through MakeBot directly.
        for (const std::string& id : order) list.push_back(Point(id));
        return MakeBot<Controller>(_rig.Engine().GetWorld(), _rig.Scene(), feet, order.empty() ? Points : list);
    }

    BotMovePoint* Point(const std::string& id) const {
        for (BotMovePoint* point : Points) {
            if (point->Owner().Name() == id) return point;
        }
        return nullptr;
    }

    /// Runs `seconds` of race and returns the waypoints `bot` arrived at, in order.
    std::vector<std::string> Arrivals(const BotMoveController& bot, double seconds) {
        std::vector<std::string> arrivals;
        // Starts from the waypoint already reached, so an arrival before the call is not reported
        // again. The loop looks once per frame: a change of PreviousPoint is an arrival, while a
        // change to null, as after a respawn, is not. `last` still takes the null, so reaching the
        // same waypoint after a respawn counts anew.
        const BotMovePoint* last = bot.PreviousPoint();
        const double until = _rig.Engine().TimeSinceStart() + seconds;
        while (_rig.Engine().TimeSinceStart() < until) {
            _rig.Engine().RunFrame();
            if (bot.PreviousPoint() != last && bot.PreviousPoint() != nullptr) {
                arrivals.push_back(bot.PreviousPoint()->Owner().Name());
            }
            last = bot.PreviousPoint();
        }
        return arrivals;
    }

    std::vector<BotMovePoint*> Points;

private:
    MovementRig _rig;
};

// Separates names with single spaces, without one at the front, so "a" and "b" become "a b" and an
// empty list an empty string. That makes the result fit for prefix checks as well as for messages.
std::string Join(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

TEST(BotMoveController, RunsTheGraphNeverTurningBackWhereThereIsAChoiceAndTurningBackAtDeadEnds) {
    struct Case {
        const char* name;
        std::vector<PointSpec> graph;
        std::string expectedStart;  ///< the arrivals must begin like this (empty: no fixed order)
    };
    const std::vector<Case> cases = {
        // a - b - c, a straight track with dead ends at both ends: there and back again.
        {"a corridor",
         {{"a", {0, 1, 0}, {"b"}}, {"b", {2, 1, 0}, {"a", "c"}}, {"c", {4, 1, 0}, {"b"}}},
         "a b c b a b c b a"},
        // s to a fork x that splits into l and r, joining again at j; e is a dead end after j.
        {"a fork that joins again",
         {{"s", {0, 1, 0}, {"x"}},
          {"x", {2, 1, 0}, {"s", "l", "r"}},
          {"l", {4, 1, 2}, {"x", "j"}},
          {"r", {4, 1, -2}, {"x", "j"}},
          {"j", {6, 1, 0}, {"l", "r", "e"}},
          {"e", {8, 1, 0}, {"j"}}},
         "s x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BotRace race(c.graph);
        auto& bot = race.Bot(Vector3(0.0f, 0.0f, 0.3f));
        race.Rig().RunSeconds(0.3);  // settles
        bot.TurnOnInput();
        EXPECT_EQ(bot.CurrentPoint(), race.Point(c.graph.front().Id)) << "heads for the nearest waypoint";
        const std::vector<std::string> arrivals = race.Arrivals(bot, 30.0);
        // Corridor legs are 2 m, about 0.4 s at 5 m/s, so some 75 arrivals fit into 30 s. Twenty
        // is a low bar that a stuck bot still misses.
        ASSERT_GE(arrivals.size(), 20u) << Join(arrivals);
        EXPECT_EQ(Join(arrivals).rfind(c.expectedStart, 0), 0u) << Join(arrivals);
        std::map<std::string, std::vector<std::string>> ways;
        for (const PointSpec& point : c.graph) ways[point.Id] = point.Connected;
        // Both neighbours of an arrival are read, so the first and last are left out. The step
        // from the first to the second is covered by the expected start instead.
        for (std::size_t i = 1; i + 1 < arrivals.size(); ++i) {
            const std::vector<std::string>& from = ways[arrivals[i]];
            SCOPED_TRACE("arrival " + std::to_string(i) + " in " + Join(arrivals));
            EXPECT_NE(std::find(from.begin(), from.end(), arrivals[i + 1]), from.end()) << "follows a connection";
            // At a dead end such as c, which leads only to b, going back is the one way on, so the
            // ban applies only from two connections up.
            if (from.size() > 1) {
                EXPECT_NE(arrivals[i + 1], arrivals[i - 1]) << "turned back with a choice";
            }
        }
        EXPECT_EQ(Join(race.Rig().Log().Messages()), "") << "nothing logged";
    }
}

TEST(BotMoveController, WaitsWhileTheWaypointsPlatformMovesThenGoesOn) {
    struct Case {
        const char* name;
        double movesAfter;  ///< seconds after the release at which the platform starts moving
    };
    // The bot runs from g toward p, 3 m away on a platform, at 5 m/s.
    for (const Case& c : std::vector<Case>{{"moving from the release", 0.0}, {"starting to move on the way", 0.2}}) {
        SCOPED_TRACE(c.name);
        BotRace race({{"g", {0, 1, 0}, {"p"}}, {"p", {3, 1, 0}, {"g"}, "platform"}}, {"platform"});
        TestPlatform* platform = FindPlatform(race.Rig().Engine().GetWorld(), "platform");
        auto& bot = race.Bot(Vector3(0.0f));
        race.Rig().RunSeconds(0.3);
        bot.TurnOnInput();
        race.Rig().RunSeconds(0.1);
        ASSERT_EQ(bot.CurrentPoint(), race.Point("p"));
        race.Rig().RunSeconds(c.movesAfter);
        platform->Moving = true;
        // Gives the flow a moment to notice the platform before the resting position is taken. In
        // the later case the bot has then had 0.4 s, at most 2 m at 5 m/s, which is why 2.8 m is a
        // fair limit.
        race.Rig().RunSeconds(0.1);
        const Vector3 stopped = bot.GetTransform().Position();
        race.Rig().RunSeconds(1.0);
        EXPECT_LT(glm::distance(bot.GetTransform().Position(), stopped), 1e-3f) << "stands still";
        EXPECT_LT(stopped.x, 2.8f) << "stopped before the platform";
        EXPECT_FALSE(bot.Animator()->GetBool("Run"));
        EXPECT_EQ(bot.CurrentPoint(), race.Point("p")) << "keeps its waypoint";
        platform->Moving = false;
        const std::vector<std::string> arrivals = race.Arrivals(bot, 1.0);
        ASSERT_FALSE(arrivals.empty());
        EXPECT_EQ(arrivals.front(), "p") << "arrived on the platform";
    }
}

// The limit is strict: 0.0999 arrives and 0.1 does not. An arrival at w makes it PreviousPoint and
// its only connection v the new heading; v lies 14 m from the held bot, so a second arrival cannot
// blur the result.
TEST(BotMoveController, ArrivesOnlyCloserThanATenth) {
    struct Case {
        float offset;  ///< distance from the bot to its waypoint
        bool arrives;
    };
    for (const Case& c :
         std::vector<Case>{{0.0f, true}, {0.05f, true}, {0.0999f, true}, {0.1f, false}, {0.3f, false}}) {
        SCOPED_TRACE("offset " + std::to_string(c.offset));
        BotRace race({{"w", {0, 1, 0}, {"v"}}, {"v", {0, 1, 9}, {"w"}}});
        auto& bot = race.Bot<HeldBot>(Vector3(0.0f, 0.0f, -5.0f));
        bot.Hold();
        // With a zero multiplier and a kinematic body neither steps nor gravity can shift the bot,
        // so the offset set below stays exact.
        bot.Rigidbody()->SetIsKinematic(true);
        race.Rig().RunSeconds(0.1);
        race.Point("w")->GetTransform().SetPosition(bot.GetTransform().Position() + Vector3(c.offset, 0.0f, 0.0f));
        bot.TurnOnInput();
        race.Rig().RunSeconds(0.5);
        EXPECT_EQ(bot.CurrentPoint(), race.Point(c.arrives ? "v" : "w"));
        EXPECT_EQ(bot.PreviousPoint(), c.arrives ? race.Point("w") : nullptr);
    }
}

TEST(BotMoveController, ANonStaticWaypointHandsOverToTheNearestOtherWaypoint) {
    // m is not fixed in place: leaving it, the bot takes the nearest waypoint other than m and
    // the one before it, whatever m's connections say.
    BotRace race({{"a", {0, 1, 0}, {"m"}},
                  {"m", {3, 1, 0}, {"a"}, "", false},
                  {"far", {9, 1, 0}, {"a"}},
                  {"near", {4, 1, 2}, {"a"}}});
    auto& bot = race.Bot(Vector3(0.0f, 0.0f, 0.5f));
    race.Rig().RunSeconds(0.3);
    bot.TurnOnInput();
    // From m, near is sqrt(1 + 4) = 2.24 m away and far 6 m, so near wins although m connects only
    // to a. The route of about 5.7 m fits well within 3 s.
    const std::vector<std::string> arrivals = race.Arrivals(bot, 3.0);
    ASSERT_GE(arrivals.size(), 3u) << Join(arrivals);
    EXPECT_EQ(Join({arrivals[0], arrivals[1], arrivals[2]}), "a m near");
}

// Distances from the start are 1 m for n1, 3 m for n2 and 6 m for n3. With n1 passed over, n2 is
// next; when n1 heads the level's list it is kept. The list order is thus the only difference
// between the cases.
TEST(BotMoveController, AfterARespawnHeadsForTheNearestWaypointButTheOneTheRestartPicked) {
    struct Case {
        const char* name;
        std::vector<std::string> order;  ///< the level's list
        std::string expected;
    };
    // From the start at the origin: n1 is nearest, n2 next, n3 farther; the bot runs on to the
    // far pair f1 - f2 and shuttles there until it respawns, so the restart picks n1.
    const std::vector<Case> cases = {
        {"the nearest is not first: the second nearest", {"n3", "n1", "n2", "f1", "f2"}, "n2"},
        {"the nearest is first: it stays the choice", {"n1", "n3", "n2", "f1", "f2"}, "n1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BotRace race({{"n1", {1, 1, 0}, {"f1"}},
                      {"n2", {0, 1, 3}, {"n1"}},
                      {"n3", {-6, 1, 0}, {"n1"}},
                      {"f1", {20, 1, 0}, {"f2"}},
                      {"f2", {25, 1, 0}, {"f1"}}});
        auto& bot = race.Bot(Vector3(0.0f), c.order);
        race.Rig().RunSeconds(0.3);
        bot.TurnOnInput();
        // The way over n1 to f1 is 20 m, about 4 s; after that the bot only shuttles between f1
        // and f2, so at 8 s either name is fine.
        race.Rig().RunSeconds(8.0);
        ASSERT_EQ(bot.CurrentPoint()->Owner().Name().front(), 'f') << "out on the far pair";
        bot.Respawn();
        EXPECT_EQ(bot.PreviousPoint(), nullptr);
        ASSERT_NE(bot.CurrentPoint(), nullptr);
        EXPECT_EQ(bot.CurrentPoint()->Owner().Name(), c.expected);
        race.Rig().RunSeconds(0.05);
        EXPECT_LT(glm::distance(bot.TargetPosition(), race.Point(c.expected)->Position()), 1e-4f) << "heads there";
        // Taking the front needs at least one arrival: even n2, 3 m off, takes only about 0.6 s of
        // the 2 s.
        EXPECT_EQ(race.Arrivals(bot, 2.0).front(), c.expected);
    }
}

TEST(BotMoveController, AFallStopsTheFlowAndTheRespawnRestartsItFromTheStart) {
    // The only way on leads over the edge of the floor (which ends at x = 30).
    BotRace race({{"a", {0, 1, 0}, {"over"}}, {"over", {40, 1, 0}, {"a"}}});
    auto& bot = race.Bot(Vector3(0.0f, 0.0f, 0.5f));
    race.Rig().RunSeconds(0.3);
    const Vector3 start = bot.StartPosition();
    bot.TurnOnInput();
    // The flow ending is the sign of the fall. The edge is some 30 m away, about 6 s of running,
    // and the limit is there only to end a failed wait.
    ASSERT_TRUE(race.Rig().Engine().RunUntil([&] { return !bot.IsMoveProcessRunning(); }, 1000)) << "fell";
    EXPECT_GT(bot.GetTransform().Position().x, 29.0f);
    EXPECT_FALSE(bot.Enabled());
    race.Rig().RunSeconds(0.5);
    EXPECT_FALSE(bot.IsMoveProcessRunning()) << "no flow while falling";
    EXPECT_FALSE(bot.Enabled());
    ASSERT_TRUE(race.Rig().Engine().RunUntil([&] { return bot.IsMoveProcessRunning(); }, 100)) << "respawned";
    EXPECT_LT(glm::distance(bot.GetTransform().Position(), start), 0.2f);
    EXPECT_TRUE(bot.Enabled());
    EXPECT_EQ(bot.CurrentPoint(), race.Point("a"));
    EXPECT_EQ(Join(race.Rig().Log().Messages()), "") << "nothing logged";
}

TEST(BotMoveController, ABotWaitingForAMovingPlatformFallsWhenItsFloorGoesThenRespawnsAndRunsOn) {
    // The start and s on one floor, w on a ledge of its own 2 m away, p on a platform that keeps
    // moving: arrived at w, the bot waits there for p; then the ledge is taken away.
    MovementRig rig;
    // The floor ends at x = 2 and the ledge covers 3 to 5, so w at 4 stands in its middle.
    // Removing the ledge leaves the start and s on solid ground for the respawn.
    rig.Ground(Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
    engine::GameObject& ledge = rig.Ground(Vector3(4.0f, 0.0f, 0.0f), Vector3(2.0f, 1.0f, 2.0f));
    const auto points = LoadGraph(
        rig.Engine().GetWorld(),
        {{"s", {1, 1, 0}, {"w"}}, {"w", {4, 1, 0}, {"s", "p"}}, {"p", {8, 1, 0}, {"w"}, "platform"}}, {"platform"});
    FindPlatform(rig.Engine().GetWorld(), "platform")->Moving = true;
    auto& bot = MakeBot(rig.Engine().GetWorld(), rig.Scene(), Vector3(0.0f), points);
    rig.RunSeconds(0.3);
    const Vector3 start = bot.StartPosition();
    bot.TurnOnInput();
    ASSERT_TRUE(rig.Engine().RunUntil([&] { return bot.PreviousPoint() == points[1]; }, 1000)) << "reached w";
    rig.RunSeconds(0.5);
    ASSERT_EQ(bot.CurrentPoint(), points[2]) << "waits for p";
    // This is the state under test: the component is disabled by the wait while the flow is still
    // running, and the coming fall has to be noticed from there.
    ASSERT_FALSE(bot.Enabled()) << "stands stopped";
    ASSERT_TRUE(bot.IsMoveProcessRunning());

    rig.Engine().GetWorld().DestroyImmediate(ledge);
    ASSERT_TRUE(rig.Engine().RunUntil([&] { return !bot.IsMoveProcessRunning(); }, 120)) << "fell";
    EXPECT_TRUE(bot.Animator()->IsTriggerSet("Falling"));
    EXPECT_LT(bot.GetTransform().Position().y, start.y);
    ASSERT_TRUE(rig.Engine().RunUntil([&] { return bot.IsMoveProcessRunning(); }, 120)) << "respawned";
    EXPECT_LT(glm::distance(bot.GetTransform().Position(), start), 0.05f) << "at its start";
    EXPECT_LT(glm::length(bot.Rigidbody()->Velocity()), 1e-3f) << "standing still";
    EXPECT_TRUE(bot.Enabled());
    EXPECT_EQ(bot.CurrentPoint(), points[0]);
    ASSERT_TRUE(rig.Engine().RunUntil([&] { return bot.PreviousPoint() == points[0]; }, 300)) << "runs on to s";
    EXPECT_EQ(Join(rig.Log().Messages()), "") << "nothing logged";
}

TEST(BotMoveController, ABotHeadingAcrossAGapFallsIntoItAndOneOnTheFloorRunsOn) {
    // Two ledges 3 m apart, or one floor under both waypoints; the far waypoint sits at the
    // bot's own height, so only a pull toward it could carry the bot over the gap.
    struct Case {
        const char* name;
        bool gap;
    };
    for (const Case& c : std::vector<Case>{{"gap", true}, {"floor", false}}) {
        SCOPED_TRACE(c.name);
        MovementRig rig;
        // The two pieces cover x from -3 to 1 and from 4 to 8; the single floor covers -3 to 8, so
        // the cases differ only in the 3 m between.
        if (c.gap) {
            rig.Ground(Vector3(-1.0f, 0.0f, 0.0f), Vector3(4.0f, 1.0f, 4.0f));
            rig.Ground(Vector3(6.0f, 0.0f, 0.0f), Vector3(4.0f, 1.0f, 4.0f));
        } else {
            rig.Ground(Vector3(2.5f, 0.0f, 0.0f), Vector3(11.0f, 1.0f, 4.0f));
        }
        const auto points =
            LoadGraph(rig.Engine().GetWorld(), {{"near", {0, 1, 0}, {"far"}}, {"far", {5, 1, 0}, {"near"}}});
        auto& bot = MakeBot(rig.Engine().GetWorld(), rig.Scene(), Vector3(0.0f), points);
        rig.RunSeconds(0.3);
        bot.TurnOnInput();
        float lowest = bot.GetTransform().Position().y;
        bool arrived = false;
        const double until = rig.Engine().TimeSinceStart() + 1.5;
        while (rig.Engine().TimeSinceStart() < until) {
            rig.Engine().RunFrame();
            // Kept frame by frame, because a fallen bot respawns after 1 s and could stand at its
            // start again when the 1.5 s are over. `arrived` is latched likewise, as PreviousPoint
            // changes with later arrivals.
            lowest = std::min(lowest, bot.GetTransform().Position().y);
            arrived = arrived || bot.PreviousPoint() == points[1];
        }
        if (c.gap) {
            EXPECT_LT(lowest, -1.0f) << "dropped into the gap";
            EXPECT_TRUE(bot.Animator()->IsTriggerSet("Falling"));
            EXPECT_FALSE(arrived);
        } else {
            EXPECT_GT(lowest, 0.9f) << "stayed on the floor";
            EXPECT_TRUE(arrived) << "reached the far waypoint";
            EXPECT_FALSE(bot.Animator()->IsTriggerSet("Falling"));
        }
    }
}

// A respawn restarts the flow only for a bot that was released before. This one falls by a direct
// call before TurnOnInput, and after 3 s, past the 1 s delay and the 2 s blinking, it must still
// be idle.
TEST(BotMoveController, AFallBeforeTheReleaseRespawnsWithoutStartingTheBot) {
    BotRace race({{"a", {5, 1, 0}, {"b"}}, {"b", {10, 1, 0}, {"a"}}});
    auto& bot = race.Bot(Vector3(0.0f));
    race.Rig().RunSeconds(0.3);
    const Vector3 start = bot.GetTransform().Position();
    tasks::KiwoTasksUtilities::RethrowError(bot.Fall(race.Rig().Tokens().SceneToken()), true);
    race.Rig().RunSeconds(3.0);
    EXPECT_FALSE(bot.IsMoveProcessRunning());
    EXPECT_LT(glm::distance(bot.GetTransform().Position(), start), 0.05f) << "waits at its start";
    bot.TurnOnInput();  // the race starts
    race.Rig().RunSeconds(2.0);
    EXPECT_EQ(bot.PreviousPoint(), race.Point("a"));
}

TEST(BotMoveController, InjectionAndReleaseFailures) {
    BotRace race({{"a", {5, 1, 0}, {}}});
    engine::GameObject& other = race.Rig().Engine().GetWorld().CreateObject("wrong data");
    // Collider, body and animator are present, so the data alone is wrong: it carries an id but is
    // not the bot's own ExtraData with waypoints, and the cast throws.
    other.AddComponent<engine::physics::CapsuleCollider>();
    other.AddComponent<engine::physics::RigidBody>();
    other.AddComponent<engine::anim::Animator>("anim/Runner");
    auto& wrong = other.AddComponent<BotMoveController>();
    const composition::IdExtraData plain("runner");
    EXPECT_THROW(wrong.Inject(race.Rig().Scene(), &plain), std::bad_cast);

    // An empty waypoint list passes injection and fails only at the release, which leaves no flow
    // behind.
    auto& empty = MakeBot(race.Rig().Engine().GetWorld(), race.Rig().Scene(), Vector3(0.0f), {});
    EXPECT_THROW(empty.TurnOnInput(), std::out_of_range);
    EXPECT_FALSE(empty.IsMoveProcessRunning());

    // A waypoint without connections: the bot stops there for good.
    auto& stuck = race.Bot(Vector3(0.0f, 0.0f, 3.0f));
    stuck.TurnOnInput();
    race.Rig().RunSeconds(3.0);
    EXPECT_EQ(stuck.PreviousPoint(), race.Point("a"));
    EXPECT_EQ(stuck.CurrentPoint(), nullptr);
    EXPECT_FALSE(stuck.Enabled());
    // Unlike after a fall, the flow is still alive here; the bot merely has no heading and stays
    // disabled.
    EXPECT_TRUE(stuck.IsMoveProcessRunning());
}

TEST(BotMoveController, ADestroyedBotOrAnEndedSceneEndsTheFlowQuietly) {
    struct Case {
        const char* name;
        bool destroyInsideAFrame;  ///< else the scene token is cancelled
    };
    for (const Case& c : std::vector<Case>{{"destroyed", true}, {"scene ended", false}}) {
        SCOPED_TRACE(c.name);
        BotRace race({{"a", {0, 1, 0}, {"b"}}, {"b", {3, 1, 0}, {"a"}}});
        auto& bot = race.Bot(Vector3(0.0f, 0.0f, 1.0f));
        race.Rig().RunSeconds(0.3);
        bot.TurnOnInput();
        race.Rig().RunSeconds(1.0);
        ASSERT_TRUE(bot.IsMoveProcessRunning());
        if (c.destroyInsideAFrame) {
            // Destroy takes effect at the end of the frame, after which `bot` dangles; that is why
            // this branch checks only the log.
            race.Rig().Engine().GetWorld().Destroy(bot.Owner());
            race.Rig().RunSeconds(1.0);  // the flow's queued pass runs after the bot is gone
        } else {
            race.Rig().Tokens().SceneTokenCancel();
            EXPECT_FALSE(bot.IsMoveProcessRunning());
            // Lets whatever was under way finish before the two waypoints are recorded. In the 3 s
            // after that a live flow would make about five 3 m legs.
            race.Rig().RunSeconds(0.1);
            const BotMovePoint* heading = bot.CurrentPoint();
            const BotMovePoint* previous = bot.PreviousPoint();
            race.Rig().RunSeconds(3.0);
            EXPECT_EQ(bot.CurrentPoint(), heading) << "no more choices";
            EXPECT_EQ(bot.PreviousPoint(), previous);
        }
        EXPECT_EQ(Join(race.Rig().Log().Messages()), "") << "nothing logged";
    }
}

TEST(BotMoveController, ABotFromAFileRunsWithItsNamedAnimatorAndTheLevelsWaypoints) {
    engine::physics::RegisterPhysicsComponents();
    engine::anim::RegisterAnimComponents();
    MovementRig rig;
    rig.Ground(engine::Vector3(0.0f), engine::Vector3(20.0f, 1.0f, 20.0f));
    const std::vector<BotMovePoint*> points =
        LoadGraph(rig.Engine().GetWorld(), {{"a", {3, 1, 0}, {"b"}}, {"b", {3, 1, 3}, {"a"}}});
    // The child Other comes first and also has an Animator, so picking the first one found would
    // give the wrong object. The field _animator names the id figure, which must decide.
    const auto roots = engine::SceneLoader(rig.Engine().GetWorld())
                           .LoadObjects(engine::Json::parse(R"({"objects": [{"name": "Bot", "position": [0, 1, 0],
        "components": [{"type": "CapsuleCollider"}, {"type": "RigidBody", "fields": {"FreezeRotation": {"X": true, "Y": true, "Z": true}}},
                       {"type": "BotMoveController", "fields": {"_animator": "figure"}}],
        "children": [{"name": "Other", "components": [{"type": "Animator", "fields": {"Controller": "anim/Runner"}}]},
                     {"id": "figure", "name": "Figure",
                      "components": [{"type": "Animator", "fields": {"Controller": "anim/Runner"}}]}]}]})"),
                                        "scenes/Bot");
    auto* bot = roots.at(0)->GetComponent<BotMoveController>();
    ASSERT_NE(bot, nullptr);
    const BotMoveController::ExtraData data("runner", points);
    bot->Inject(rig.Scene(), &data);
    EXPECT_EQ(bot->Animator()->Owner().Name(), "Figure");
    bot->TurnOnInput();
    // At 5 m/s each 3 m leg takes about 0.6 s: a at 0.6 s, b at 1.2 s, a again at 1.8 s. At 2 s
    // the bot is therefore on its second way to b.
    rig.RunSeconds(2.0);
    EXPECT_EQ(bot->PreviousPoint(), points[0]);
    EXPECT_EQ(bot->CurrentPoint(), points[1]);
}

}  // namespace
}  // namespace gameplay
