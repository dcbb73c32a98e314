// The two race levels as the game ships them: their scenes, their layouts (the bots' waypoint
// graph and the track objects) and the motion of their moving parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/StartupComponents.h"
#include "engine/anim/AnimationEventReceiver.h"
#include "engine/anim/Animator.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Fog.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace app {
namespace {

using engine::Matrix4;
using engine::Vector3;
using nlohmann::json;

// The conversion throws when the value is not a string, so a malformed layout fails the test
// instead of passing as an empty path.
std::string Str(const json& value) { return value.get<std::string>(); }

// One name serves for the scene, for the layout text under "levels/" and, with ".json" added, for
// the files the generator test reads.
const char* const Levels[] = {"Level_one", "Level_two"};

// The value must be an array of at least three numbers in the order x, y, z, since the indexes are
// not checked here.
Vector3 At(const json& position) {
    return {position[0].get<float>(), position[1].get<float>(), position[2].get<float>()};
}

/// One level loaded into an engine of its own with the game's registered components.
class LoadedLevel {
public:
    explicit LoadedLevel(const std::string& name) : _resources(OVANDREL_ASSETS_DIR), _scope(_resources) {
        // The components are registered before the scene is loaded, because loading is what
        // creates them on the objects.
        RegisterAllComponents();
        roots = engine::SceneLoader(engine.GetWorld()).LoadObjects(*_resources.LoadScene(name), "scenes/" + name);
        layout = json::parse(_resources.LoadText("levels/" + name));
    }

    /// The object at `path` ("Root/Child/..."), or null.
    engine::GameObject* Find(const std::string& path) const {
        // Only the first slash matters here: "StartPositions/BotStart1" gives the root
        // "StartPositions" and leaves "BotStart1" to the transform's own search. Without a slash
        // the whole path is the root's name. When a root matches but has no such child, the loop
        // goes on, so several roots of the same name are each tried.
        const auto slash = path.find('/');
        const std::string root = path.substr(0, slash);
        for (engine::GameObject* object : roots) {
            if (object->Name() != root) continue;
            if (slash == std::string::npos) return object;
            if (engine::Transform* found = object->GetTransform().Find(path.substr(slash + 1))) return &found->Owner();
        }
        return nullptr;
    }

    // For paths that have to exist. The exception names the missing path and ends the test, where
    // a null pointer from Find would have to be checked at each use.
    engine::GameObject& Get(const std::string& path) const {
        engine::GameObject* object = Find(path);
        if (!object) throw std::runtime_error("no object " + path);
        return *object;
    }

    /// The built-in configuration's document `ident`.
    json Config(const std::string& ident) {
        // The document is parsed twice because it is nested as text: each entry's "data" is a
        // string that itself holds JSON. An ident that matches no entry gives a null value.
        const json config = json::parse(_resources.LoadText("config"));
        for (const auto& [key, entry] : config["data"].items()) {
            if (entry["ident"] == ident) return json::parse(entry["data"].get<std::string>());
        }
        return {};
    }

    // Being the first member, the engine is built before the others and destroyed after them. The
    // object pointers in roots, and those that Find and Get return, are for use only while this
    // level lives.
    engine::Engine engine;
    /// The scene's root objects.
    std::vector<engine::GameObject*> roots;
    json layout;

private:
    engine::Resources _resources;
    // This has to stay below _resources: it is constructed from it, and members are built in the
    // order of their declaration and destroyed in reverse.
    engine::Resources::Scope _scope;
};

TEST(LevelScenes, EachLevelLoadsWithTheGamesComponentsAndRunsWithoutAWarning) {
    for (const char* name : Levels) {
        SCOPED_TRACE(name);
        // The capture starts before the level is loaded, so a warning from loading counts as much
        // as one from the frames that follow.
        testsupport::ConsoleCapture console;
        LoadedLevel level(name);
        auto& world = level.engine.GetWorld();
        EXPECT_EQ(world.FindObjectsOfType<engine::render::Camera>().size(), 1u);
        EXPECT_EQ(world.FindObjectsOfType<engine::render::DirectionalLight>().size(), 1u);
        EXPECT_EQ(world.FindObjectsOfType<engine::render::Fog>().size(), 1u);

        engine::GameObject& starts = level.Get("StartPositions");
        // Five places: one for the player and four for the bots.
        ASSERT_EQ(starts.GetTransform().ChildCount(), 5u);
        ASSERT_EQ(level.layout["starts"].size(), 5u);
        for (const json& start : level.layout["starts"]) {
            const Vector3 placed = level.Get(Str(start["path"])).GetTransform().Position();
            // The scene and the layout hold the same positions separately, so this is what notices
            // when one is changed without the other. The small tolerance absorbs float rounding on
            // the way through the transforms.
            EXPECT_LT(glm::distance(placed, At(start["position"])), 1e-3f) << start["path"];
        }
        const auto* finish = level.Get(Str(level.layout["finish"])).GetComponent<engine::physics::BoxCollider>();
        ASSERT_NE(finish, nullptr);
        EXPECT_TRUE(finish->IsTrigger());

        // Twenty seconds of frames: the moving parts hold still until their race components set
        // their speed, so no animation event goes without a receiver.
        level.engine.RunFrames(20 * 60);
        // The streamed message is evaluated only when the check fails, which is when the list has
        // an entry, so front() is not called on an empty list.
        EXPECT_TRUE(console.Of(engine::LogType::Warning).empty()) << console.Of(engine::LogType::Warning).front();
        EXPECT_TRUE(console.Of(engine::LogType::Error).empty()) << console.Of(engine::LogType::Error).front();
    }
}

TEST(LevelScenes, TheTrackObjectsAreAllThereWithTheirCollidersAndKnownRecords) {
    for (const char* name : Levels) {
        SCOPED_TRACE(name);
        LoadedLevel level(name);
        // The ids of the configured object records, against which each track object's configId is
        // looked up below.
        std::set<std::string> records;
        const json objects = level.Config("Objects");
        for (const json& record : objects["Objects"]) records.insert(Str(record["Id"]));
        ASSERT_FALSE(records.empty());

        std::map<std::string, int> kinds;
        std::set<std::string> parts;
        for (const json& object : level.layout["objects"]) {
            SCOPED_TRACE(Str(object["path"]));
            // Counting through operator[] starts an absent kind at 0, so a kind the layout lacks
            // altogether fails the counts at the end like any other wrong number.
            kinds[Str(object["kind"])]++;
            if (object.contains("part")) parts.insert(Str(object["part"]));
            ASSERT_NE(level.Find(Str(object["path"])), nullptr);
            EXPECT_TRUE(records.count(Str(object["configId"]))) << "no record " << object["configId"];
            ASSERT_FALSE(object["colliders"].empty());
            for (const json& path : object["colliders"]) {
                const auto* collider = level.Get(Str(path)).GetComponent<engine::physics::Collider>();
                ASSERT_NE(collider, nullptr) << path;
                // A platform has to carry runners and so must be solid, while the other kinds only
                // notice a runner passing through and must be triggers.
                EXPECT_EQ(collider->IsTrigger(), object["kind"] != "MovingPlatform") << path;
            }
            if (object["kind"] == "Obstacle" || object["kind"] == "MovingPlatform") {
                EXPECT_NE(level.Get(Str(object["path"])).GetComponent<engine::anim::Animator>(), nullptr);
            }
        }
        // Obstacles may be added freely above four, but the other kinds are pinned to exact
        // counts. The set of parts makes each level use all three kinds of obstacle part and no
        // unknown one.
        EXPECT_GE(kinds["Obstacle"], 4);
        EXPECT_EQ(kinds["Puddle"], 2);
        EXPECT_EQ(kinds["Heart"], 3);
        EXPECT_EQ(kinds["MovingPlatform"], 2);
        EXPECT_EQ(parts, (std::set<std::string>{"Bar", "Hammer", "Slider"}));
    }
}

/// The waypoint graph of a layout, by path.
struct Graph {
    // Not every map gets an entry for every point. A point without connections is absent from
    // connections, and one that rides nothing is absent from platform, so users of the graph ask
    // count before calling at. The maps position and isStatic cover all points.
    explicit Graph(const json& layout) {
        for (const json& point : layout["waypoints"]) {
            const std::string path = Str(point["path"]);
            order.push_back(path);
            position[path] = At(point["position"]);
            for (const json& next : point["connections"]) connections[path].push_back(Str(next));
            isStatic[path] = point["static"].get<bool>();
            if (!point["platform"].is_null()) platform[path] = Str(point["platform"]);
        }
    }

    /// The points reachable from `from` along the connections (itself included).
    std::set<std::string> Reachable(const std::string& from) const {
        // A breadth-first search. A point is marked as seen when it is queued, not when it is
        // taken out, so loops in the graph end and no point is queued twice. With A leading to B
        // and C, and both of those to D, D is queued by B only and the result is A, B, C and D.
        std::set<std::string> seen{from};
        std::deque<std::string> queue{from};
        while (!queue.empty()) {
            const std::string at = queue.front();
            queue.pop_front();
            // A point that leads nowhere has no entry, and at() would throw for it.
            if (!connections.count(at)) continue;
            for (const std::string& next : connections.at(at)) {
                if (seen.insert(next).second) queue.push_back(next);
            }
        }
        return seen;
    }

    /// The points nearest to `where`, nearest first (ties keep the list order).
    std::vector<std::string> Nearest(const Vector3& where) const {
        // The result holds all points, including one that lies at the given place itself, so a
        // caller that means "the nearest other point" has to skip that one.
        std::vector<std::string> sorted = order;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
            return glm::distance(position.at(a), where) < glm::distance(position.at(b), where);
        });
        return sorted;
    }

    // The points in the order of the layout. It decides ties in Nearest, and the finish test takes
    // the last entry as the end of the way.
    std::vector<std::string> order;
    std::map<std::string, Vector3> position;
    std::map<std::string, std::vector<std::string>> connections;
    std::map<std::string, bool> isStatic;
    std::map<std::string, std::string> platform;
};

TEST(LevelScenes, TheWaypointGraphLeadsFromEveryStartOverTheFinishLine) {
    for (const char* name : Levels) {
        SCOPED_TRACE(name);
        LoadedLevel level(name);
        const Graph graph(level.layout);
        ASSERT_FALSE(graph.order.empty());
        for (const std::string& path : graph.order) {
            EXPECT_LT(glm::distance(level.Get(path).GetTransform().Position(), graph.position.at(path)), 1e-3f) << path;
            // One arm of the choice is a stored list and the other a temporary, so the result is a
            // copy in either case. Binding it to a const reference keeps that copy alive to the
            // end of the loop body.
            const auto& next = graph.connections.count(path) ? graph.connections.at(path) : std::vector<std::string>{};
            EXPECT_EQ(std::set<std::string>(next.begin(), next.end()).size(), next.size())
                << path << " lists a point twice";
        }

        // The edges that cross the finish trigger, in its own frame.
        const engine::GameObject& finish = level.Get(Str(level.layout["finish"]));
        // Sideways extent of the finish box in the finish object's own frame, where crossesFinish
        // compares the x values.
        const float halfWidth = finish.GetComponent<engine::physics::BoxCollider>()->Size().x / 2;
        const auto crossesFinish = [&](const std::string& a, const std::string& b) {
            const Vector3 from = finish.GetTransform().InverseTransformPoint(graph.position.at(a));
            const Vector3 to = finish.GetTransform().InverseTransformPoint(graph.position.at(b));
            // The edge must go from the negative to the positive z side, so running back over the
            // line does not count, and both ends must lie within the width. With a half width of
            // 3, going from x 1, z -2 to x 1, z 4 crosses; the same edge reversed, or one ending
            // at x 5, does not.
            return from.z < 0 && to.z > 0 && std::abs(from.x) < halfWidth && std::abs(to.x) < halfWidth;
        };
        // True when any edge that can be reached from the point crosses the line. The edge itself
        // is tested rather than its end points, because a point beyond the line could also be
        // reached by a way around the trigger.
        const auto leadsOver = [&](const std::string& from) {
            for (const std::string& at : graph.Reachable(from)) {
                if (!graph.connections.count(at)) continue;
                for (const std::string& next : graph.connections.at(at)) {
                    if (crossesFinish(at, next)) return true;
                }
            }
            return false;
        };
        // A bot heads first for the nearest point, after a respawn for the second nearest; and
        // from wherever it can get, it can still get over the line.
        std::set<std::string> used;
        for (const json& start : level.layout["starts"]) {
            const std::vector<std::string> nearest = graph.Nearest(At(start["position"]));
            // This needs a layout with at least two waypoints, since the second nearest is read
            // without a check.
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(Str(start["path"]) + " to " + nearest[i]);
                EXPECT_TRUE(leadsOver(nearest[i]));
                for (const std::string& on : graph.Reachable(nearest[i])) {
                    used.insert(on);
                    // A point past the line has no crossing ahead of it, so the last point of the
                    // list is excused. Any other point from which the line cannot be reached would
                    // strand a bot.
                    EXPECT_TRUE(leadsOver(on) || on == graph.order.back()) << on << " leads nowhere";
                }
            }
        }
        // The set gathers what can be reached from all starts together, so a smaller size means
        // there are waypoints no bot would get to by its connections.
        EXPECT_EQ(used.size(), graph.order.size()) << "every waypoint is on the way";
    }
}

TEST(LevelScenes, AFerrysBoardingPointPassesTheBotOnToItsOtherPointOnTheDeck) {
    for (const char* name : Levels) {
        SCOPED_TRACE(name);
        LoadedLevel level(name);
        const Graph graph(level.layout);
        int boarding = 0;
        for (const std::string& path : graph.order) {
            if (graph.isStatic.at(path)) continue;
            ++boarding;
            ASSERT_TRUE(graph.platform.count(path)) << path << " is not fixed in place but rides no platform";
            // A bot that reaches it heads for the nearest point other than it and the one it came from.
            for (const std::string& previous : graph.order) {
                // The graph stores only outgoing connections, so the points that lead to the
                // boarding point are found by going through all of them and looking for it in
                // their lists.
                const auto& from =
                    graph.connections.count(previous) ? graph.connections.at(previous) : std::vector<std::string>{};
                if (std::find(from.begin(), from.end(), path) == from.end()) continue;
                // The first candidate that is neither of the two points decides, and the loop
                // stops there. If the order is the boarding point itself, at distance 0, then the
                // previous point, then the other deck point, the first two are skipped and the
                // third is checked. A fixed point in third place would fail, as it rides no
                // platform.
                for (const std::string& candidate : graph.Nearest(graph.position.at(path))) {
                    if (candidate == path || candidate == previous) continue;
                    EXPECT_EQ(graph.platform.count(candidate) ? graph.platform.at(candidate) : "",
                              graph.platform.at(path))
                        << "from " << path << " after " << previous << " the nearest is " << candidate;
                    break;
                }
            }
        }
        // One boarding point for each of the level's two ferries. Together with the other point on
        // each deck that makes the four points riding a platform below.
        EXPECT_EQ(boarding, 2);
        // Every point on a platform moves with its deck.
        EXPECT_EQ(graph.platform.size(), 4u);
        for (const auto& [point, ridden] : graph.platform) {
            const engine::Transform* parent = level.Get(point).GetTransform().Parent();
            ASSERT_NE(parent, nullptr);
            // The expected nesting is ferry, deck, point. Being a child of the deck is what
            // carries the point along, so the ferry has to be its grandparent and not its parent.
            EXPECT_EQ(parent->Parent(), &level.Get(ridden).GetTransform()) << point << " on the deck of " << ridden;
        }
    }
}

/// Whether a point stands on the top of one of the track's floor pieces, `margin` inside its sides.
bool OnFloor(const LoadedLevel& level, const Vector3& point, float margin) {
    // The children of "Track" that have a box are the floor pieces, and the point is measured in
    // each piece's own frame, so pieces may be turned. The box is taken to be centred on its
    // object, which puts the top at half its height.
    const engine::Transform& track = level.Get("Track").GetTransform();
    for (std::size_t i = 0; i < track.ChildCount(); ++i) {
        const engine::Transform& piece = track.GetChild(i);
        const auto* box = piece.Owner().GetComponent<engine::physics::BoxCollider>();
        if (!box) continue;
        const Vector3 local = piece.InverseTransformPoint(point);
        const Vector3 half = box->Size() / 2.0f;
        // The margin applies to x only. Along z a point may lie right on the end, so a line that
        // passes from one piece to the next is not rejected at the seam. A box 4 wide and 10 long
        // with a margin of 0.35 accepts x up to 1.65 and z up to just over 5.
        if (std::abs(local.x) <= half.x - margin && std::abs(local.z) <= half.z + 1e-3f &&
            std::abs(local.y - half.y) < 0.05f) {
            return true;
        }
    }
    return false;
}

TEST(LevelScenes, BotsRunBetweenFixedWaypointsOnTheFloorOnly) {
    // A little wider than the capsule of radius 0.3 that the walking test further down uses, so
    // lines that pass here leave that runner some room.
    const float runnerRadius = 0.35f;
    for (const char* name : Levels) {
        SCOPED_TRACE(name);
        LoadedLevel level(name);
        const Graph graph(level.layout);
        int checked = 0;
        for (const auto& [from, targets] : graph.connections) {
            for (const std::string& to : targets) {
                if (graph.platform.count(from) || graph.platform.count(to)) continue;  // boarding and leaving a ferry
                ++checked;
                for (int step = 0; step <= 20; ++step) {
                    // Twenty-one samples including both ends. The divisor is a float on purpose:
                    // with integers each step before the last would give 0.
                    const Vector3 at = glm::mix(graph.position.at(from), graph.position.at(to), step / 20.0f);
                    ASSERT_TRUE(OnFloor(level, at, runnerRadius))
                        << from << " to " << to << " leaves the floor at step " << step;
                }
            }
        }
        // Guards against an empty pass: if the layout lost its connections, or all were taken for
        // ferry edges, the loops above would check nothing and still succeed.
        EXPECT_GT(checked, 20);
        // Nor does a line between them pass through a post or a pillar.
        for (const auto* box : level.engine.GetWorld().FindObjectsOfType<engine::physics::BoxCollider>()) {
            const engine::Transform& at = box->Owner().GetTransform();
            // Triggers do not block a runner, and the floor pieces are what it stands on, so only
            // the remaining solid boxes count as possible obstructions.
            if (box->IsTrigger() || at.Parent() == &level.Get("Track").GetTransform()) continue;
            const Vector3 half = box->Size() / 2.0f;
            for (const auto& [from, targets] : graph.connections) {
                for (const std::string& to : targets) {
                    if (graph.platform.count(from) || graph.platform.count(to)) continue;
                    for (int step = 0; step <= 40; ++step) {
                        const Vector3 local = at.InverseTransformPoint(glm::mix(graph.position.at(from),
                                                                                graph.position.at(to), step / 40.0f)) -
                                              box->Center();
                        // The box is widened by the runner's radius, so the runner can be treated
                        // as a vertical line. In height the two overlap when the feet are below
                        // the top and the head is above the bottom. A beam whose underside is 2
                        // above the feet does not block, because the head reaches only 1.8.
                        const bool blocked = std::abs(local.x) < half.x + runnerRadius &&
                                             std::abs(local.z) < half.z + runnerRadius && local.y < half.y &&
                                             local.y + 1.8f > -half.y;  // a runner stands 1.8 tall
                        ASSERT_FALSE(blocked) << from << " to " << to << " runs into " << at.Path();
                    }
                }
            }
        }
        // Somewhere off those lines there are holes to fall into: not every point within the
        // track's outline has floor below it.
        int holes = 0;
        for (const auto& [from, targets] : graph.connections) {
            for (const std::string& to : targets) {
                const Vector3 a = graph.position.at(from), b = graph.position.at(to);
                // The cross product with the up vector gives the horizontal direction across the
                // edge. The two points must not coincide or lie straight above one another, as the
                // result would have no length to normalize.
                const Vector3 across = glm::normalize(glm::cross(b - a, Vector3(0, 1, 0)));
                const Vector3 middle = (a + b) / 2.0f;
                // Two probes for each edge, one on either side of its middle, each adding 1 when
                // there is no floor. One hole anywhere on the level is enough for the check below.
                for (float offset : {-2.0f, 2.0f}) holes += !OnFloor(level, middle + across * offset, 0.0f);
            }
        }
        EXPECT_GT(holes, 0);
    }
}

/// Takes a moving part's reports of its motion.
class MotionReports : public engine::Component, public engine::anim::AnimationEventReceiver {
public:
    // Returns true for the two motion events and false for any other name, which leaves an unknown
    // event unhandled and out of the count.
    bool OnAnimationEvent(std::string_view name) override {
        if (name == "OnStartMove") {
            moving = true;
        } else if (name == "OnStopMove") {
            moving = false;
        } else {
            return false;
        }
        ++reports;
        return true;
    }
    // This changes only with an event, so a test has to set it to the part's state at rest in the
    // scene before the first event arrives; a ferry and an obstacle differ in that.
    bool moving = false;
    int reports = 0;
};

/// A pose of every object below a part, to see whether anything moved.
std::vector<Matrix4> Pose(const engine::Transform& root) {
    // The matrices come in a fixed order, the object first and then each child with everything
    // below it. Two poses of the same unchanged hierarchy can therefore be compared entry by
    // entry, as Change does.
    std::vector<Matrix4> out{root.LocalToWorld()};
    for (std::size_t i = 0; i < root.ChildCount(); ++i) {
        const auto below = Pose(root.GetChild(i));
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

float Change(const std::vector<Matrix4>& a, const std::vector<Matrix4>& b) {
    float most = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int c = 0; c < 4; ++c) most = std::max(most, glm::length(a[i][c] - b[i][c]));
    }
    return most;
}

TEST(LevelScenes, MovingPartsReportTheirStopsAndStartsWhenTheyHappen) {
    for (const char* name : Levels) {
        LoadedLevel level(name);
        for (const json& object : level.layout["objects"]) {
            const std::string kind = object["kind"];
            if (kind != "Obstacle" && kind != "MovingPlatform") continue;
            SCOPED_TRACE(std::string(name) + " " + Str(object["path"]));
            engine::GameObject& part = level.Get(Str(object["path"]));
            auto& reports = part.AddComponent<MotionReports>();
            reports.moving = kind == "Obstacle";  // an obstacle starts dangerous, a platform at rest
            auto& animator = *part.GetComponent<engine::anim::Animator>();
            // What touches the runners: the hit boxes, the deck.
            const auto pose = [&] {
                std::vector<Matrix4> out;
                for (const json& path : object["colliders"]) {
                    const auto more = Pose(level.Get(Str(path)).GetTransform());
                    out.insert(out.end(), more.begin(), more.end());
                }
                return out;
            };

            // The part gets some frames to settle before the reference pose is taken, so a first
            // jump into its starting pose is not mistaken for motion.
            level.engine.RunFrames(30);
            std::vector<Matrix4> before = pose();
            for (int frame = 0; frame < 30; ++frame) level.engine.RunFrame();
            EXPECT_LT(Change(before, pose()), 1e-6f) << "still at speed 0";
            EXPECT_EQ(reports.reports, 0);

            animator.SetFloat("Speed", 1.0f);
            float movedWhileMoving = 0.0f;
            int stops = 0;
            for (int frame = 0; frame < 20 * 60; ++frame) {
                // The state is read before and after the frame, because an event can fall inside
                // it. A frame in which the state changes may hold both motion and rest, so neither
                // the check for rest nor the measure of motion uses it.
                const bool wasMoving = reports.moving;
                level.engine.RunFrame();
                std::vector<Matrix4> after = pose();
                const float change = Change(before, after);
                if (!wasMoving && !reports.moving) {
                    ASSERT_LT(change, 1e-4f) << "moved while reported at rest, frame " << frame;
                }
                if (wasMoving && reports.moving) movedWhileMoving = std::max(movedWhileMoving, change);
                // Adds 1 for each change from moving to rest, which makes it a count of stops and
                // not of frames spent at rest.
                stops += wasMoving && !reports.moving;
                // Each frame is compared with the one before it and not with the first pose, since
                // a part may rest in more than one place.
                before = std::move(after);
            }
            // Without this a part that reports moving but stays where it is would pass, because
            // the loop only demands stillness during rest.
            EXPECT_GT(movedWhileMoving, 0.01f);
            EXPECT_GE(stops, 4) << "stops and starts again, over and over";
        }
    }
}

TEST(LevelScenes, AFerrysGatesOpenOnlyWhileItWaitsAtTheirEdge) {
    for (const char* name : Levels) {
        LoadedLevel level(name);
        for (const json& object : level.layout["objects"]) {
            if (object["kind"] != "MovingPlatform") continue;
            SCOPED_TRACE(std::string(name) + " " + Str(object["path"]));
            engine::GameObject& ferry = level.Get(Str(object["path"]));
            auto& reports = ferry.AddComponent<MotionReports>();
            ferry.GetComponent<engine::anim::Animator>()->SetFloat("Speed", 1.0f);
            const engine::Transform& rig = ferry.GetTransform();
            // Positions are taken in the ferry's own frame, so the limits below hold wherever the
            // ferry stands on the track and whichever way it faces.
            const auto local = [&](const char* child) {
                return rig.InverseTransformPoint(rig.Find(child)->Position());
            };
            std::set<int> waitedAt;
            for (int frame = 0; frame < 20 * 60; ++frame) {
                level.engine.RunFrame();
                // Open: the gate's top below the floor (the deck's top).
                const auto open = [&](const char* gate) {
                    // The gate's centre plus half its height is its top, and 0 is the floor level
                    // in the ferry's frame. A gate 1 high counts as open at y -0.6, where its top
                    // is at -0.1, and as closed at y 0.4, where its top is at 0.9.
                    return local(gate).y +
                               rig.Find(gate)->Owner().GetComponent<engine::physics::BoxCollider>()->Size().y / 2 <
                           0.0f;
                };
                const bool edgeOpen = open("EdgeGate");
                const bool frontOpen = open("FrontGate");
                const float deck = local("Deck").z;
                // The z of the deck's rear end: its centre minus half its length, with the first
                // listed collider taken as the deck. A deck 3 long centred at z 1.5 has its rear
                // end at 0 and meets the near edge; centred at 5 it ends at 3.5 and is across.
                const float deckBack =
                    deck -
                    level.Get(Str(object["colliders"][0])).GetComponent<engine::physics::BoxCollider>()->Size().z / 2;
                if (edgeOpen) {
                    ASSERT_FALSE(reports.moving) << "frame " << frame;
                    ASSERT_LT(deckBack, 0.1f) << "the deck meets the near edge";
                }
                if (frontOpen) {
                    ASSERT_FALSE(reports.moving) << "frame " << frame;
                    ASSERT_GT(deckBack, 1.0f) << "the deck is across";
                }
                // Records 0 for a rest at the near edge and 1 for a rest anywhere beyond it.
                // Needing both at the end proves the ferry made the crossing and waited on each
                // side.
                if (!reports.moving) waitedAt.insert(deckBack < 0.1f ? 0 : 1);
            }
            EXPECT_EQ(waitedAt, (std::set<int>{0, 1}));
        }
    }
}

/// Whether a runner standing at `point` (1.8 tall) reaches into `collider`.
bool Touches(const engine::physics::Collider& collider, const Vector3& point) {
    const engine::Transform& at = collider.Owner().GetTransform();
    // The runner is sampled as a vertical line at nine heights, from 0.1 to 1.7, each moved into
    // the collider's frame. Its width is ignored, so a hit means the collider reaches the middle
    // of the runner and not just its side.
    for (float height = 0.1f; height < 1.8f; height += 0.2f) {
        const Vector3 local = at.InverseTransformPoint(point + Vector3(0, height, 0)) - collider.Center();
        // Only boxes and spheres are tested. A collider of another shape counts as never touched,
        // so the test that uses this function would report its object as missed.
        if (const auto* box = dynamic_cast<const engine::physics::BoxCollider*>(&collider)) {
            const Vector3 half = box->Size() / 2.0f;
            if (std::abs(local.x) < half.x && std::abs(local.y) < half.y && std::abs(local.z) < half.z) return true;
        } else if (const auto* sphere = dynamic_cast<const engine::physics::SphereCollider*>(&collider)) {
            if (glm::length(local) < sphere->Radius()) return true;
        }
    }
    return false;
}

TEST(LevelScenes, EveryTrackObjectLiesInTheBotsWayAtSomeMoment) {
    for (const char* name : Levels) {
        LoadedLevel level(name);
        const Graph graph(level.layout);
        std::vector<Vector3> onTheWay;  // points along the lines bots run between fixed waypoints
        for (const auto& [from, targets] : graph.connections) {
            for (const std::string& to : targets) {
                if (graph.platform.count(from) || graph.platform.count(to)) continue;
                for (int step = 0; step <= 40; ++step) {
                    onTheWay.push_back(glm::mix(graph.position.at(from), graph.position.at(to), step / 40.0f));
                }
            }
        }
        // The objects no sampled point has met yet, each with its first collider. Entries leave as
        // soon as they are met, and what remains after the last frame has failed.
        std::map<std::string, const engine::physics::Collider*> pending;
        for (const json& object : level.layout["objects"]) {
            if (object["kind"] == "MovingPlatform") continue;
            // Objects without an animator, such as a puddle, stay where they are and are simply
            // checked in place.
            if (auto* animator = level.Get(Str(object["path"])).GetComponent<engine::anim::Animator>()) {
                animator->SetFloat("Speed", 1.0f);
            }
            pending[Str(object["path"])] =
                level.Get(Str(object["colliders"][0])).GetComponent<engine::physics::Collider>();
        }
        for (int frame = 0; frame < 8 * 60 && !pending.empty(); ++frame) {  // longer than any obstacle's cycle
            level.engine.RunFrame();
            // The colliders are measured where the animation has them in this frame, so an
            // obstacle needs to sweep over a line only once. Dropping it then also spares the
            // remaining frames the work of testing it again.
            std::erase_if(pending, [&](const auto& entry) {
                return std::any_of(onTheWay.begin(), onTheWay.end(),
                                   [&](const Vector3& point) { return Touches(*entry.second, point); });
            });
        }
        for (const auto& [path, collider] : pending) ADD_FAILURE() << name << ": " << path << " never meets a bot";
    }
}

// --- A runner along the waypoints -------------------------------------------------------------

/// A stand-in for a bot's body: each fixed step it moves toward its target by at most a
/// runner's step, unless stopped, and it rides a ferry's deck while it stands on it.
class Walker : public engine::Component, public engine::physics::ContactListener {
public:
    void FixedUpdate() override {
        if (stopped) return;
        const Vector3 at = GetTransform().Position();
        const Vector3 way = Vector3(target.x, at.y, target.z) - at;  // level: only gravity moves it down
        const float length = glm::length(way);
        // The last step is shortened to end exactly on the target. At a distance of 1 the walker
        // moves 0.14, at 0.1 it moves the full 0.1 and does not overshoot. The same branch handles
        // a distance of 0, where dividing by the length would fail.
        Owner().GetComponent<engine::physics::RigidBody>()->MovePosition(length > Step ? at + way / length * Step
                                                                                       : at + way);
    }
    void OnCollisionEnter(const engine::physics::Collision& collision) override {
        // As a child of the deck the runner is carried along by the ferry even while stopped. The
        // walking test also reads this parent to learn which ferry was ridden.
        if (collision.OtherObject().Name() == "Deck") GetTransform().SetParent(&collision.OtherTransform(), true);
    }
    void OnCollisionExit(const engine::physics::Collision& collision) override {
        // Only the end of contact with the current parent counts. Losing touch with a floor piece
        // while standing on the deck must not take the runner off the ferry.
        if (GetTransform().Parent() == &collision.OtherTransform()) GetTransform().SetParent(nullptr, true);
    }

    /// The distance a runner covers in one fixed step (the built-in runners' speed).
    static constexpr float Step = 0.14f;
    // The point to walk to; its height is ignored. The test renews it as the run goes on, and
    // first sets it to the runner's own place so that it does not head for the origin.
    Vector3 target{0.0f};
    bool stopped = false;
};

TEST(LevelScenes, ARunnerFollowingTheWaypointsRidesTheFerriesAndCrossesTheFinish) {
    for (const char* name : Levels) {
        // From each bot start, taking at each fork the branch that the start's number picks.
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(std::string(name) + " run " + std::to_string(run));
            LoadedLevel level(name);
            const Graph graph(level.layout);
            const json objects = level.Config("Objects");
            std::map<std::string, MotionReports*> platforms;
            for (const json& object : level.layout["objects"]) {
                engine::GameObject& part = level.Get(Str(object["path"]));
                auto* animator = part.GetComponent<engine::anim::Animator>();
                if (!animator) continue;
                for (const json& record : objects["Objects"]) {
                    // The parts run at the speeds of the shipped configuration and not at 1 as in
                    // the tests above, so the timing is that of the configured objects.
                    if (record["Id"] == object["configId"]) animator->SetFloat("Speed", record["Speed"].get<float>());
                }
                auto& reports = part.AddComponent<MotionReports>();
                reports.moving = object["kind"] == "Obstacle";
                // Kept under the ferry's path, the same value graph.platform holds, so the ferry
                // of a waypoint can be asked whether it is moving.
                if (object["kind"] == "MovingPlatform") platforms[Str(object["path"])] = &reports;
            }
            // Runs 0 to 3 take entries 1 to 4, because the first entry is not a bot's start.
            const json& start = level.layout["starts"][run + 1];
            engine::GameObject& runner = level.engine.GetWorld().CreateObject("Runner");
            runner.GetTransform().SetPosition(At(start["position"]) + Vector3(0, 0.02f, 0));
            auto& capsule = runner.AddComponent<engine::physics::CapsuleCollider>();
            capsule.SetRadius(0.3f);
            capsule.SetHeight(1.8f);
            // Half the height of 1.8, which puts the capsule's lower end at the object's origin.
            // The runner's position is thus that of its feet and can be compared with waypoints on
            // the floor.
            capsule.SetCenter({0.0f, 0.9f, 0.0f});
            runner.AddComponent<engine::physics::RigidBody>().SetFreezeRotation({true, true, true});
            auto& walker = runner.AddComponent<Walker>();
            walker.target = runner.GetTransform().Position();

            // Reads the live position from the scene. The one stored in the graph is where the
            // point was laid out, which is wrong for a point on a deck as soon as its ferry has
            // moved.
            const auto where = [&](const std::string& point) { return level.Get(point).GetTransform().Position(); };
            // The first of several equally near points wins, as in Graph::Nearest. The name comes
            // back empty if every point is skipped.
            const auto closest = [&](const std::vector<std::string>& skip) {
                std::string best;
                for (const std::string& point : graph.order) {
                    if (std::find(skip.begin(), skip.end(), point) != skip.end()) continue;
                    const Vector3 at = runner.GetTransform().Position();
                    if (best.empty() || glm::distance(where(point), at) < glm::distance(where(best), at)) best = point;
                }
                return best;
            };
            const engine::Transform& finish = level.Get(Str(level.layout["finish"])).GetTransform();
            std::string current = closest({}), previous;
            int forks = run, frame = 0;
            std::set<std::string> rode;
            for (; frame < 90 * 60; ++frame) {
                level.engine.RunFrame();
                const Vector3 at = runner.GetTransform().Position();
                ASSERT_GT(at.y, -1.0f) << "fell at " << at.x << ", " << at.z << " heading for " << current;
                if (finish.InverseTransformPoint(at).z > 0.5f) break;
                if (const engine::Transform* deck = runner.GetTransform().Parent()) rode.insert(deck->Path());
                // A point on a ferry may be approached only while that ferry rests. The same rule
                // makes the runner wait on the floor before boarding and stand still on the deck
                // during the crossing, when its next point is on the deck too.
                const bool able = !graph.platform.count(current) || !platforms.at(graph.platform.at(current))->moving;
                walker.stopped = !able;
                // While waiting, neither the target nor the current point changes, so the run
                // resumes with the same point when the ferry stops.
                if (!able) continue;
                // Set again in each frame, because a point on a deck may lie somewhere else than
                // when the runner chose it.
                walker.target = where(current);
                if (glm::distance(at, walker.target) >= 0.1f) continue;
                std::string next;
                if (graph.isStatic.at(current)) {
                    const auto& choices = graph.connections.at(current);
                    // The counter starts at the run's number and advances only where there is a
                    // real choice. With two branches at each fork, run 1 takes the second branch
                    // first (1 % 2) and then the first (2 % 2), while run 0 goes the other way
                    // round.
                    next = choices[choices.size() > 1 ? forks++ % choices.size() : 0];
                } else {
                    // From a boarding point the runner takes the nearest point other than this one
                    // and the one it came from. With the ferry at rest beside the edge, that is
                    // meant to be the other point on the deck, which the ferry test above checks
                    // on the layout.
                    next = closest({current, previous});
                }
                previous = current;
                current = next;
            }
            // The frame count reaches the limit only when the loop was not left at the finish, so
            // it doubles as the sign of a run that got stuck.
            EXPECT_LT(frame, 90 * 60) << "still short of the finish, heading for " << current;
            // The set holds the paths of the decks the runner stood on, so it also fails a run
            // that got past the water without a ferry or used both.
            EXPECT_EQ(rode.size(), 1u) << "rode one ferry";
        }
    }
}

// --- The generator ---------------------------------------------------------------------------

const std::filesystem::path Assets = OVANDREL_ASSETS_DIR;

// Binary mode keeps line endings as they are, which the exact comparison of the generated files
// needs. A file that cannot be opened reads as empty, so it shows up as a difference or as a parse
// error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Runs the level generator into `out`; false when it fails.
bool Generate(const std::filesystem::path& out, bool withGameplay) {
    // The generator is found relative to the assets folder, in the tools folder next to it. The
    // quotes keep paths with spaces in one piece.
    const std::string command = "python3 '" + (Assets.parent_path() / "tools/levels/make_levels.py").string() +
                                "' --out '" + out.string() + "'" + (withGameplay ? " --with-gameplay" : "");
    return std::system(command.c_str()) == 0;
}

/// The path of every object with an id in a scene file, by id.
void Paths(const json& objects, const std::string& prefix, std::map<std::string, std::string>& out) {
    // Works down the tree and adds to the same map. An object named "BotStart1" with the id "7"
    // under "StartPositions" is entered as "7" with the path "StartPositions/BotStart1". Objects
    // without an id are not entered, but their children still are.
    for (const json& object : objects) {
        const std::string path = prefix + Str(object["name"]);
        if (object.contains("id")) out[Str(object["id"])] = path;
        if (object.contains("children")) Paths(object["children"], path + "/", out);
    }
}

/// A scene file without the race components (and the objects that only hold the race logic, the
/// race screens and the joystick).
json WithoutRaceComponents(json objects) {
    static const std::set<std::string> raceObjects = {"GameSceneLogic", "RaceScreens", "Joystick"};
    static const std::set<std::string> race = {
        "ColliderHelper", "Obstacle",     "Puddle",           "Heart",          "MovingPlatform",
        "Finish",         "BotMovePoint", "CameraController", "GameSceneLogic", "PositionConstraint"};
    json kept = json::array();
    for (json& object : objects) {
        // Skipping here drops the object with everything below it, as its children are not
        // visited.
        if (raceObjects.count(Str(object["name"]))) continue;
        if (object.contains("components")) {
            json components = json::array();
            for (const json& component : object["components"]) {
                if (!race.count(Str(component["type"]))) components.push_back(component);
            }
            // An object left without components loses the key as well. An empty list would differ
            // from an object that was written without components in the first place.
            if (components.empty()) {
                object.erase("components");
            } else {
                object["components"] = components;
            }
        }
        if (object.contains("children")) object["children"] = WithoutRaceComponents(object["children"]);
        kept.push_back(object);
    }
    return kept;
}

/// The components of type `type` in a scene file, with the path of their object.
void Components(const json& objects, const std::string& type, const std::string& prefix,
                std::vector<std::pair<std::string, json>>& out) {
    // Matches are appended in the order of the scene, each with the component's "fields" only. An
    // object without a component list is treated as having an empty one, and its children are
    // searched all the same.
    for (const json& object : objects) {
        const std::string path = prefix + Str(object["name"]);
        for (const json& component : object.value("components", json::array())) {
            if (component["type"] == type) out.emplace_back(path, component["fields"]);
        }
        if (object.contains("children")) Components(object["children"], type, path + "/", out);
    }
}

TEST(LevelGenerator, TheShippedFilesAreWhatItWritesAndItsRaceComponentsFollowTheLayout) {
    // The generator needs python3, so a machine without it skips the test instead of failing it.
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 to run the generator";
    testsupport::TempFolder plain("ovandrel-levels"), race("ovandrel-levels-race");
    // The shipped scenes are written with the race components once the game has them.
    const bool shippedWithRace =
        ReadFile(Assets / "scenes/Level_one.json").find("\"BotMovePoint\"") != std::string::npos;
    // The first run uses the same switch as the shipped scenes, so its files can be compared byte
    // for byte. The second run always includes the race components, which the checks further down
    // look into.
    ASSERT_TRUE(Generate(plain.Path(), shippedWithRace));
    ASSERT_TRUE(Generate(race.Path(), true));

    int files = 0;
    // The walk goes over the generated files, so shipped assets that the generator does not write
    // play no part. Its output folder mirrors the assets folder, which lets one relative path name
    // both copies.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(plain.Path())) {
        if (!entry.is_regular_file()) continue;
        const auto relative = std::filesystem::relative(entry.path(), plain.Path());
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(Assets / relative))
            << relative << " is not up to date: run the generator";
        ++files;
    }
    EXPECT_GT(files, 10);

    for (const char* name : Levels) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".json";
        const json shipped = json::parse(ReadFile(Assets / "scenes" / file));
        const json raced = json::parse(ReadFile(race.Path() / "scenes" / file));
        // Both sides are stripped, because the shipped scene may hold the race components too.
        // What is left has to be equal whichever way it was written.
        EXPECT_EQ(WithoutRaceComponents(raced["objects"]), WithoutRaceComponents(shipped["objects"]))
            << "the switch only adds race components";
        EXPECT_EQ(json::parse(ReadFile(race.Path() / "texts/levels" / file)),
                  json::parse(ReadFile(Assets / "texts/levels" / file)));

        std::map<std::string, std::string> paths;
        // Components refer to other objects by id and the layout by path. This map translates the
        // ids, and its at() throws for an id that belongs to no object in the scene.
        Paths(raced["objects"], "", paths);
        const json layout = json::parse(ReadFile(Assets / "texts/levels" / file));
        std::map<std::string, json> points;
        for (const json& point : layout["waypoints"]) points[Str(point["path"])] = point;
        std::vector<std::pair<std::string, json>> found;
        Components(raced["objects"], "BotMovePoint", "", found);
        // The lookup in the loop catches a component on an object that is no waypoint, and the
        // equal count catches a waypoint that was left without one.
        ASSERT_EQ(found.size(), points.size());
        for (const auto& [path, fields] : found) {
            SCOPED_TRACE(path);
            ASSERT_TRUE(points.count(path));
            json connections = json::array();
            for (const json& id : fields["_connectedPoints"]) connections.push_back(paths.at(Str(id)));
            // Both sides are arrays, so the order of the connections has to agree as well. It
            // matters, since a fork picks its branch by index.
            EXPECT_EQ(connections, points[path]["connections"]);
            EXPECT_EQ(fields["_isStaticPoint"], points[path]["static"]);
            // A point that rides nothing is null on both sides. The choice keeps a null from being
            // looked up as an id.
            EXPECT_EQ(fields["_movingPlatform"].is_null() ? json() : json(paths.at(Str(fields["_movingPlatform"]))),
                      points[path]["platform"]);
        }

        std::vector<std::pair<std::string, json>> logic;
        Components(raced["objects"], "GameSceneLogic", "", logic);
        ASSERT_EQ(logic.size(), 1u);
        EXPECT_EQ(paths.at(Str(logic[0].second["_playerStartPosition"])), "StartPositions/PlayerStart");
        std::vector<std::string> bots;
        for (const json& id : logic[0].second["_botStartPositions"]) bots.push_back(paths.at(Str(id)));
        EXPECT_EQ(bots, (std::vector<std::string>{"StartPositions/BotStart1", "StartPositions/BotStart2",
                                                  "StartPositions/BotStart3", "StartPositions/BotStart4"}));
        EXPECT_EQ(logic[0].second["_botMovePoints"].size(), points.size());

        // Each track object of the layout gets its component, pointing at its colliders' forwarders.
        for (const json& object : layout["objects"]) {
            std::vector<std::pair<std::string, json>> on;
            // The layout's kind is also the name of the component type, so one lookup serves
            // obstacles, puddles, hearts and platforms alike.
            Components(raced["objects"], Str(object["kind"]), "", on);
            const auto it =
                std::find_if(on.begin(), on.end(), [&](const auto& c) { return c.first == object["path"]; });
            ASSERT_NE(it, on.end()) << object["path"];
            EXPECT_EQ(it->second["_configId"], object["configId"]);
            std::vector<std::pair<std::string, json>> helpers;
            Components(raced["objects"], "ColliderHelper", "", helpers);
            // Each collider listed for the object needs a ColliderHelper on the very object that
            // carries it, so the helpers are matched by full path.
            for (const json& collider : object["colliders"]) {
                EXPECT_TRUE(
                    std::any_of(helpers.begin(), helpers.end(), [&](const auto& h) { return h.first == collider; }))
                    << collider << " forwards its contacts";
            }
        }
    }
}

}  // namespace
}  // namespace app
