/*
 * Builds small scenes, steps the engine and compares the transforms of constrained objects with
 * values worked out by hand. Each test gives a position or look-at constraint its source objects,
 * runs a frame and then reads the world position, forward axis or up axis. A change to a source or
 * a field shows in the transform after the next frame, so RunFrame stands between a change and its
 * check. The last test sets up both constraints from JSON after registering the component types.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <glm/gtc/epsilon.hpp>

#include "AnimTestSupport.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/LookAtConstraint.h"
#include "engine/anim/PositionConstraint.h"
#include "engine/core/SceneLoader.h"
#include "util/Errors.h"

namespace engine::anim::testing {
namespace {

// Compares component by component with an absolute tolerance of 1e-4, which leaves room for float
// rounding in the averages and rotations.
bool Near(const Vector3& a, const Vector3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

/// A per-frame step that moves its object along +X by one unit a frame.
class Mover : public Component {
public:
    void Update() override { GetTransform().SetLocalPosition(GetTransform().LocalPosition() + Vector3(1, 0, 0)); }
};

TEST(PositionConstraint, FollowsTheWeightedAverageOfItsSourcesPlusTheOffset) {
    AnimScene scene;
    GameObject& a = scene.Create("RunnerA");
    GameObject& b = scene.Create("RunnerB");
    GameObject& c = scene.Create("RunnerC");
    a.GetTransform().SetPosition({0, 0, 0});
    b.GetTransform().SetPosition({4, 0, 8});
    c.GetTransform().SetPosition({0, 10, 0});
    GameObject& rig = scene.Create("CameraRig");
    auto& constraint = rig.AddComponent<PositionConstraint>();
    constraint.Offset = {0, 2, -3};
    EXPECT_EQ(constraint.AddSource(a.GetTransform(), 1.0f), 0u);
    EXPECT_EQ(constraint.AddSource(b.GetTransform(), 3.0f), 1u);
    EXPECT_EQ(constraint.AddSource(c.GetTransform(), 1.0f), 2u);

    // Each step builds on the one before. Weights 1, 3 and 1 sum the positions to (12, 10, 24),
    // and a fifth of that plus the offset is (2.4, 4, 1.8). Without c it is (12, 0, 24) / 4 = (3,
    // 0, 6). Removing index 0 moves b down to index 0, so the last step clears the weight of b,
    // not of a.
    const std::vector<std::pair<std::function<void()>, Vector3>> steps = {
        {[] {}, Vector3(12, 10, 24) / 5.0f + Vector3(0, 2, -3)},
        {[&] { constraint.RemoveSource(2); }, Vector3(3, 0, 6) + Vector3(0, 2, -3)},
        {[&] { constraint.RemoveSource(0); }, Vector3(4, 2, 5)},
        {[&] { constraint.Sources[0].Weight = 0.0f; }, Vector3(4, 2, 5)},  // no weight: stays
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].first();
        scene.engine.RunFrame();
        EXPECT_TRUE(Near(rig.GetTransform().Position(), steps[i].second)) << "step " << i;
    }
    EXPECT_EQ(constraint.SourceCount(), 1u);
    EXPECT_THROW(constraint.RemoveSource(1), util::ArgumentException);
}

TEST(PositionConstraint, RunsAfterThePerFrameStepsAndOnlyWhileActive) {
    AnimScene scene;
    GameObject& runner = scene.Create("Runner");
    runner.AddComponent<Mover>();
    GameObject& tag = scene.Create("NameTag");
    auto& constraint = tag.AddComponent<PositionConstraint>();
    constraint.AddSource(runner.GetTransform());
    constraint.Offset = {0, 1.5f, 0};
    // Three moves bring the runner to x = 3. A constraint evaluated before the Mover would still
    // see x = 2 in the third frame.
    scene.engine.RunFrames(3);
    EXPECT_TRUE(Near(tag.GetTransform().Position(), Vector3(3, 1.5f, 0))) << "same frame as the move";
    constraint.Active = false;
    // The runner goes on to x = 5 while the tag holds its last position.
    scene.engine.RunFrames(2);
    EXPECT_TRUE(Near(tag.GetTransform().Position(), Vector3(3, 1.5f, 0)));
}

TEST(LookAtConstraint, TurnsTheForwardAxisTowardTheSource) {
    AnimScene scene;
    GameObject& target = scene.Create("Runner");
    GameObject& camera = scene.Create("Camera");
    camera.GetTransform().SetPosition({1, 2, 3});
    auto& look = camera.AddComponent<LookAtConstraint>();
    look.Source = &target.GetTransform();
    // Seen from the camera at (1, 2, 3) these lie along +Z, along -X, at (3, -4, -12) and nearly
    // straight up at (0, 5, 0.5).
    for (const Vector3 at : {Vector3(1, 2, 10), Vector3(-5, 2, 3), Vector3(4, -2, -9), Vector3(1, 7, 3.5f)}) {
        target.GetTransform().SetPosition(at);
        scene.engine.RunFrame();
        EXPECT_TRUE(Near(camera.GetTransform().Forward(), glm::normalize(at - Vector3(1, 2, 3))))
            << at.x << ", " << at.y << ", " << at.z;
    }
    // Straight along the up axis still gives a valid turn.
    target.GetTransform().SetPosition({1, 9, 3});
    // The direction is now parallel to the up axis, where the cross product of the two is zero and
    // gives no side axis.
    scene.engine.RunFrame();
    EXPECT_TRUE(Near(camera.GetTransform().Forward(), Vector3(0, 1, 0)));
    look.Active = false;
    target.GetTransform().SetPosition({1, 2, -10});
    scene.engine.RunFrame();
    EXPECT_TRUE(Near(camera.GetTransform().Forward(), Vector3(0, 1, 0))) << "inactive: no turn";
}

TEST(LookAtConstraint, KeepsTheUpOfTheWorldUpObject) {
    AnimScene scene;
    GameObject& target = scene.Create("Runner");
    target.GetTransform().SetPosition({0, 0, 10});
    GameObject& tilt = scene.Create("Horizon");
    tilt.GetTransform().SetRotation(EulerDegrees({0, 0, 90}));  // its up is -X
    GameObject& camera = scene.Create("Camera");
    auto& look = camera.AddComponent<LookAtConstraint>();
    look.Source = &target.GetTransform();
    scene.engine.RunFrame();
    EXPECT_TRUE(Near(camera.GetTransform().Up(), Vector3(0, 1, 0)));
    look.WorldUp = {1, 0, 0};
    scene.engine.RunFrame();
    EXPECT_TRUE(Near(camera.GetTransform().Up(), Vector3(1, 0, 0)));
    // WorldUp still holds +X here while the object's up is -X, so the opposite sign shows that the
    // object takes precedence over the field.
    look.WorldUpObject = &tilt.GetTransform();
    scene.engine.RunFrame();
    EXPECT_TRUE(Near(camera.GetTransform().Up(), tilt.GetTransform().Up()));
    EXPECT_TRUE(Near(camera.GetTransform().Forward(), Vector3(0, 0, 1)));
}

TEST(Constraints, ScenesSetSourcesAndOffsets) {
    RegisterAnimComponents();
    AnimScene scene;
    const Json document = Json::parse(R"({"objects": [
        {"id": "a", "name": "A", "position": [2, 0, 0]},
        {"id": "b", "name": "B", "position": [0, 0, 6]},
        {"name": "Rig", "components": [
          {"type": "PositionConstraint", "fields": {"Offset": [0, 1, 0],
            "Sources": [{"Source": "a", "Weight": 1}, {"Source": "b", "Weight": 1}]}},
          {"type": "LookAtConstraint", "fields": {"Source": "b"}}]}]})");
    // The rig is last in the document, so back() picks it.
    GameObject& rig = *SceneLoader(scene.engine.GetWorld()).LoadObjects(document, "test").back();
    scene.engine.RunFrame();
    // Equal weights average (2, 0, 0) and (0, 0, 6) to (1, 0, 3), and the offset adds 1 to y.
    EXPECT_TRUE(Near(rig.GetTransform().Position(), Vector3(1, 1, 3)));
    // The direction to b at (0, 0, 6) is measured from (1, 1, 3), the position the other
    // constraint set in this same frame.
    EXPECT_TRUE(Near(rig.GetTransform().Forward(), glm::normalize(Vector3(-1, -1, 3))));
}

}  // namespace
}  // namespace engine::anim::testing
