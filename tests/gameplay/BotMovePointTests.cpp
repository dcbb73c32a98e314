#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BotTestSupport.h"
#include "engine/core/Random.h"
#include "engine/core/SceneLoader.h"
#include "gameplay/BotComponents.h"
#include "gameplay/TrackComponents.h"
#include "gameplay/TrackObjects.h"

namespace gameplay {
namespace {

using namespace gameplay::testing;

class BotMovePointTest : public ::testing::Test {
protected:
    BotMovePointTest() { engine::Random::Seed(7); }

    /// The loaded waypoint with object id `id`.
    BotMovePoint* Point(const std::string& id) {
        for (BotMovePoint* point : _points) {
            if (point->Owner().Name() == id) return point;
        }
        return nullptr;
    }

    engine::testing::TempAssets _assets;
    engine::Engine _engine;
    std::vector<BotMovePoint*> _points;
};

TEST_F(BotMovePointTest, NextPointNeverTurnsBackWhenThereIsAChoiceAndTurnsBackOnADeadEnd) {
    // a is a fork to b, c and d; b leads on to c or back to a; d only leads back to a; e is a
    // dead end with no way on; f lists its one neighbour twice.
    _points = LoadGraph(_engine.GetWorld(), {{"a", {0, 0, 0}, {"b", "c", "d"}},
                                             {"b", {1, 0, 0}, {"a", "c"}},
                                             {"c", {2, 0, 0}, {"b"}},
                                             {"d", {0, 0, 1}, {"a"}},
                                             {"e", {5, 0, 0}, {}},
                                             {"f", {6, 0, 0}, {"a", "a"}}});
    struct Case {
        std::string from;
        std::string previous;  ///< empty for none
        std::set<std::string> allowed;
    };
    const std::vector<Case> cases = {
        // clang-format off
        {"b", "a", {"c"}},            // two ways, one back: always the other
        {"b", "c", {"a"}},
        {"a", "b", {"c", "d"}},       // three ways: never the one it came from
        {"d", "a", {"a"}},            // a single way back: turns back
        {"c", "", {"b"}},             // a single way, no previous point
        {"f", "a", {"a"}},            // only the previous point, listed twice: turns back, no endless redraw
        {"a", "", {"b", "c", "d"}},   // no previous point: any way
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " after " + (c.previous.empty() ? "none" : c.previous));
        std::map<std::string, int> seen;
        for (int draw = 0; draw < 200; ++draw) {
            BotMovePoint* next = Point(c.from)->GetNextPoint(c.previous.empty() ? nullptr : Point(c.previous));
            ASSERT_NE(next, nullptr);
            ++seen[next->Owner().Name()];
        }
        std::set<std::string> names;
        for (const auto& [name, count] : seen) names.insert(name);
        EXPECT_EQ(names, c.allowed);  // each allowed way is taken at some point, no other ever
    }
    EXPECT_EQ(Point("e")->GetNextPoint(nullptr), nullptr);
    EXPECT_EQ(Point("e")->GetNextPoint(Point("a")), nullptr);
}

TEST_F(BotMovePointTest, ARandomChoiceIsRoughlyUniform) {
    _points = LoadGraph(_engine.GetWorld(), {{"a", {0, 0, 0}, {"b", "c", "d", "e"}},
                                             {"b", {1, 0, 0}, {"a"}},
                                             {"c", {2, 0, 0}, {"a"}},
                                             {"d", {3, 0, 0}, {"a"}},
                                             {"e", {4, 0, 0}, {"a"}}});
    std::map<BotMovePoint*, int> seen;
    for (int draw = 0; draw < 3000; ++draw) ++seen[Point("a")->GetNextPoint(Point("b"))];
    EXPECT_EQ(seen.count(Point("b")), 0u);
    for (const char* id : {"c", "d", "e"}) {
        EXPECT_GT(seen[Point(id)], 800) << id;
        EXPECT_LT(seen[Point(id)], 1200) << id;
    }
}

TEST_F(BotMovePointTest, AWaypointOnAMovingPlatformIsNotAble) {
    _points =
        LoadGraph(_engine.GetWorld(),
                  {{"ground", {0, 0, 0}, {"ride"}}, {"ride", {1, 0, 0}, {"ground"}, "platform", false}}, {"platform"});
    TestPlatform* platform = FindPlatform(_engine.GetWorld(), "platform");
    ASSERT_NE(platform, nullptr);
    EXPECT_TRUE(Point("ground")->IsStaticPoint());
    EXPECT_FALSE(Point("ride")->IsStaticPoint());
    for (const bool moving : {false, true, false}) {
        platform->Moving = moving;
        EXPECT_TRUE(Point("ground")->IsAble());
        EXPECT_EQ(Point("ride")->IsAble(), !moving) << "moving " << moving;
    }
}

TEST_F(BotMovePointTest, AWaypointReadsTheTracksOwnMovingPlatform) {
    gameplay::RegisterTrackComponents();
    RegisterBotComponents();
    const auto roots = engine::SceneLoader(_engine.GetWorld())
                           .LoadObjects(engine::Json::parse(R"({"objects": [
        {"name": "Platform", "components": [{"type": "MovingPlatform", "id": "platform"}]},
        {"name": "Ride", "components": [{"type": "BotMovePoint", "id": "ride",
                                         "fields": {"_movingPlatform": "platform", "_isStaticPoint": false}}]}]})"),
                                        "scenes/PlatformRide");
    auto* platform = roots.at(0)->GetComponent<MovingPlatform>();
    auto* ride = roots.at(1)->GetComponent<BotMovePoint>();
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(ride, nullptr);
    EXPECT_TRUE(ride->IsAble()) << "a platform starts standing still";
    platform->OnStartMove();
    EXPECT_FALSE(ride->IsAble());
    platform->OnStopMove();
    EXPECT_TRUE(ride->IsAble());
}

TEST_F(BotMovePointTest, APlatformReferenceToAnythingButAPlatformFailsTheLoad) {
    EXPECT_THROW(LoadGraph(_engine.GetWorld(), {{"a", {0, 0, 0}, {}, "b"}, {"b", {1, 0, 0}, {}}}),
                 engine::SceneLoadException);
}

TEST_F(BotMovePointTest, TheClosestPointPassesOverTheCurrentAndPreviousButStartsFromTheFirst) {
    // On a line: p0 at 0, p1 at 3, p2 at 5, p3 at 5 (a tie with p2), p4 at 9.
    _points = LoadGraph(_engine.GetWorld(), {{"p0", {0, 0, 0}, {}},
                                             {"p1", {3, 0, 0}, {}},
                                             {"p2", {5, 0, 0}, {}},
                                             {"p3", {5, 0, 0}, {}},
                                             {"p4", {9, 0, 0}, {}}});
    struct Case {
        float x;
        std::string current, previous, expected;
    };
    const std::vector<Case> cases = {
        // clang-format off
        {0.1f, "", "", "p0"},
        {3.2f, "", "", "p1"},
        {3.2f, "p1", "", "p2"},      // the current point is passed over
        {3.2f, "p2", "p1", "p3"},    // ... and the previous one
        {5.1f, "", "", "p2"},        // a tie keeps the earlier entry
        {5.1f, "p2", "", "p3"},
        {5.1f, "p2", "p3", "p1"},
        {2.0f, "p0", "", "p1"},      // the first entry is current: a nearer eligible entry replaces it
        {0.2f, "p0", "", "p0"},      // ... but only a strictly nearer one, so it can stay the answer
        {8.0f, "p4", "p2", "p3"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x) + " current " + c.current + " previous " + c.previous);
        auto pick = [&](const std::string& id) { return id.empty() ? nullptr : Point(id); };
        BotMovePoint* closest = ClosestBotMovePoint(_points, {c.x, 0, 0}, pick(c.current), pick(c.previous));
        ASSERT_NE(closest, nullptr);
        EXPECT_EQ(closest->Owner().Name(), c.expected);
    }
    EXPECT_THROW(ClosestBotMovePoint({}, {0, 0, 0}, nullptr, nullptr), std::out_of_range);
}

}  // namespace
}  // namespace gameplay
