#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BotTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/UiComponents.h"
#include "gameplay/Autopilot.h"

namespace gameplay {
namespace {

using namespace gameplay::testing;
using engine::Vector2;
using engine::Vector3;

const char* const JoystickScene = R"({"objects":[
  {"name":"Canvas","components":[{"type":"Canvas"}],"children":[
    {"name":"Zone","components":[
      {"type":"RectTransform","fields":{"AnchorMin":[0,0],"AnchorMax":[1,0.5]}},
      {"type":"FloatingJoystick","id":"stick","fields":{"Background":"background","Handle":"handle","Release":"ReturnToRest"}}],
     "children":[{"id":"background","name":"Background","components":[{"type":"RectTransform","fields":{"SizeDelta":[300,300]}}],
       "children":[{"id":"handle","name":"Handle","components":[{"type":"RectTransform","fields":{"SizeDelta":[120,120]}}]}]}]}]}]})";

/// A graph with a fork, a joystick and a runner object moved by hand: the autopilot's choices are
/// read off the joystick.
class AutopilotTest : public ::testing::Test {
protected:
    AutopilotTest() {
        engine::ui::RegisterUiComponents();
        engine::World& world = _engine.GetWorld();
        engine::SceneLoader(world).LoadObjects(engine::Json::parse(JoystickScene), "scenes/Stick");
        _stick = world.FindObjectsOfType<engine::ui::FloatingJoystick>().front();
        // start -> fork; the fork goes on by a long way (long1, long2) or a short one (short,
        // on a platform), both to the end.
        _points = LoadGraph(world,
                            {{"start", {0, 0, 0}, {"fork"}},
                             {"fork", {0, 0, 10}, {"long1", "short"}},
                             {"long1", {-10, 0, 15}, {"long2"}},
                             {"long2", {-10, 0, 30}, {"end"}},
                             {"short", {2, 0, 20}, {"end"}, "ferry"},
                             {"end", {0, 0, 30}, {}}},
                            {"ferry"});
        _runner = &world.CreateObject("Runner").GetTransform();
        _pilot = &world.CreateObject("Pilot").AddComponent<Autopilot>();
        _pilot->Steer(_runner, _stick, _points);
        _engine.RunFrame();  // the joystick prepares itself
    }

    BotMovePoint* Point(const std::string& id) const {
        for (BotMovePoint* point : _points) {
            if (point->Owner().Name() == id) return point;
        }
        return nullptr;
    }

    /// Puts the runner at `position`, lets the autopilot steer once and returns the stick's output.
    Vector2 SteerFrom(const Vector3& position) {
        _runner->SetPosition(position);
        _pilot->Update();
        return _stick->Direction();
    }

    engine::testing::TempAssets _assets;
    engine::Engine _engine;
    std::vector<BotMovePoint*> _points;
    engine::ui::FloatingJoystick* _stick = nullptr;
    engine::Transform* _runner = nullptr;
    Autopilot* _pilot = nullptr;
};

TEST_F(AutopilotTest, MeasuresTheShortestWayLeftToTheEnd) {
    EXPECT_FLOAT_EQ(_pilot->RemainingDistance(Point("end")), 0.0f);
    EXPECT_NEAR(_pilot->RemainingDistance(Point("short")), std::hypot(2.0f, 10.0f), 1e-4);
    EXPECT_NEAR(_pilot->RemainingDistance(Point("fork")), std::hypot(2.0f, 10.0f) * 2.0f, 1e-4)
        << "through the short way, not the long one";
    EXPECT_TRUE(std::isinf(_pilot->RemainingDistance(nullptr)));
}

TEST_F(AutopilotTest, SteersTowardTheNextWaypointAndTakesTheShorterWayAtAFork) {
    const Vector2 toStart = SteerFrom({0.0f, 0.0f, -4.0f});
    EXPECT_EQ(_pilot->CurrentPoint(), Point("start"));
    EXPECT_NEAR(toStart.x, 0.0f, 1e-4);
    EXPECT_NEAR(toStart.y, 1.0f, 1e-4) << "full deflection straight ahead (+z is up on the stick)";

    SteerFrom({0.0f, 0.0f, 0.1f});  // at the start: on to the fork
    EXPECT_EQ(_pilot->CurrentPoint(), Point("fork"));
    const Vector2 atFork = SteerFrom({0.0f, 0.0f, 9.9f});
    EXPECT_EQ(_pilot->CurrentPoint(), Point("short"));
    EXPECT_GT(atFork.x, 0.0f) << "the short way lies to the right";
    EXPECT_NEAR(glm::length(atFork), 1.0f, 1e-4);
}

TEST_F(AutopilotTest, WaitsWhileThePlatformMovesAndStartsOverAfterAJump) {
    SteerFrom({0.0f, 0.0f, 0.0f});
    SteerFrom({0.0f, 0.0f, 10.0f});
    ASSERT_EQ(_pilot->CurrentPoint(), Point("short"));
    FindPlatform(_engine.GetWorld(), "ferry")->Moving = true;
    EXPECT_EQ(SteerFrom({0.5f, 0.0f, 12.0f}), Vector2(0.0f)) << "the stick at rest while the platform moves";
    FindPlatform(_engine.GetWorld(), "ferry")->Moving = false;
    EXPECT_GT(SteerFrom({0.5f, 0.0f, 12.0f}).x, 0.0f);

    // Put back at the start (a respawn): the nearest waypoint again, not the one ahead.
    SteerFrom({0.0f, 0.0f, -2.0f});
    EXPECT_EQ(_pilot->CurrentPoint(), Point("start"));
}

TEST_F(AutopilotTest, LeavesAJoystickThatIsOffAloneAndStartsOverWhenItIsOnAgain) {
    SteerFrom({0.0f, 0.0f, 0.0f});
    ASSERT_EQ(_pilot->CurrentPoint(), Point("fork"));
    _stick->Owner().SetActive(false);  // a fall, or the race not started
    SteerFrom({-9.0f, 0.0f, 29.0f});
    EXPECT_FALSE(_stick->HasDirectValue());
    _stick->Owner().SetActive(true);
    SteerFrom({-9.0f, 0.0f, 29.0f});
    EXPECT_EQ(_pilot->CurrentPoint(), Point("long2")) << "the nearest waypoint, not the fork it headed for";
    EXPECT_TRUE(_stick->HasDirectValue());
}

}  // namespace
}  // namespace gameplay
