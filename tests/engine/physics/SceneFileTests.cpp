/*
 * Loads objects from scene JSON and checks that the physics components get their field values,
 * join the simulation and behave as described. The first test reads each value back before it runs
 * two seconds of motion. The second feeds in fields that cannot be read and expects an error that
 * names the component, with no objects left in the world. Component types are registered before a
 * load, since the JSON refers to them by name.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PhysicsTestSupport.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/PhysicsComponents.h"

namespace engine::physics::testing {
namespace {

std::vector<GameObject*> Load(Engine& engine, const std::string& json) {
    return SceneLoader(engine.GetWorld()).LoadObjects(Json::parse(json), "scenes/Track");
}

TEST(PhysicsSceneFiles, EveryFieldIsReadAndTheLoadedBodiesSimulate) {
    RegisterPhysicsComponents();
    RegisterPhysicsComponents();  // a second call changes nothing
    Engine engine;
    // The track's box is 5 m wide but its object is scaled by 2, so it reaches x = 5 and the
    // runner at x = 4 lands on it; unscaled it would end at 2.5. The heart lies in the runner's
    // path, and as a trigger it must not stop the fall.
    const auto roots = Load(engine, R"({"objects": [
      {"name": "Track", "position": [0, -0.5, 0], "scale": [2, 1, 2], "components": [
        {"type": "BoxCollider", "fields": {"Size": [5, 1, 5], "Center": [0, 0, 0]}}]},
      {"name": "Runner", "position": [4, 3, 0], "components": [
        {"type": "CapsuleCollider", "fields": {"Radius": 0.4, "Height": 1.8, "Center": [0, 0.9, 0]}},
        {"type": "RigidBody", "fields": {"Mass": 60, "UseGravity": true, "IsKinematic": false,
                                         "FreezeRotation": {"X": true, "Y": true, "Z": true}}}]},
      {"name": "Heart", "position": [4, 0.5, 0], "components": [
        {"type": "SphereCollider", "fields": {"Radius": 0.3, "IsTrigger": true}},
        {"type": "RigidBody", "fields": {"IsKinematic": true, "UseGravity": false}}]}]})");
    // Stops the test before the indexing below can go past the end.
    ASSERT_EQ(roots.size(), 3u);
    GameObject& track = *roots[0];
    GameObject& runner = *roots[1];
    GameObject& heart = *roots[2];

    // The field keeps its own value of 5; the object's scale is not multiplied into it.
    EXPECT_EQ(track.GetComponent<BoxCollider>()->Size(), Vector3(5.0f, 1.0f, 5.0f));
    const CapsuleCollider& capsule = *runner.GetComponent<CapsuleCollider>();
    EXPECT_FLOAT_EQ(capsule.Radius(), 0.4f);
    EXPECT_FLOAT_EQ(capsule.Height(), 1.8f);
    EXPECT_EQ(capsule.Center(), Vector3(0.0f, 0.9f, 0.0f));
    EXPECT_FALSE(capsule.IsTrigger());
    const RigidBody& body = *runner.GetComponent<RigidBody>();
    EXPECT_FLOAT_EQ(body.Mass(), 60.0f);
    EXPECT_TRUE(body.UseGravity());
    EXPECT_FALSE(body.IsKinematic());
    EXPECT_EQ(body.FreezeRotation(), (AxisLocks{true, true, true}));
    const SphereCollider& sphere = *heart.GetComponent<SphereCollider>();
    EXPECT_FLOAT_EQ(sphere.Radius(), 0.3f);
    EXPECT_TRUE(sphere.IsTrigger());
    EXPECT_TRUE(heart.GetComponent<RigidBody>()->IsKinematic());
    EXPECT_TRUE(capsule.InPhysics());
    EXPECT_EQ(capsule.AttachedRigidBody(), &body);
    // One for each of the two rigid bodies and one for the track, which has a collider but no
    // RigidBody.
    EXPECT_EQ(PhysicsWorld::Of(engine).BodyCount(), 3u);

    RunSeconds(engine, 2.0);
    EXPECT_NEAR(runner.GetTransform().Position().y, 0.0f, 0.02f) << "the capsule's foot (its origin) on the track, which its transform scales to 10 m";
    EXPECT_NEAR(runner.GetTransform().Position().x, 4.0f, 1e-3f);
    // Exact, because all three rotation axes are locked and landing must not tilt the runner.
    EXPECT_EQ(runner.GetTransform().Rotation(), IdentityRotation());
    EXPECT_EQ(heart.GetTransform().Position(), Vector3(4.0f, 0.5f, 0.0f)) << "the kinematic heart stays put";
}

TEST(PhysicsSceneFiles, ABadFieldFailsTheLoadWithItsPlace) {
    RegisterPhysicsComponents();
    Engine engine;
    // One has an unknown key inside a nested value, the other a string where a number belongs.
    for (const char* fields : {R"({"FreezeRotation": {"W": true}})", R"({"Mass": "heavy"})"}) {
        SCOPED_TRACE(fields);
        const std::string json = std::string(R"({"objects": [{"name": "Runner", "components": [{"type": "RigidBody", "fields": )") +
                                 fields + "}]}]}";
        try {
            Load(engine, json);
            // Reached when the load does not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadException& error) {
            EXPECT_NE(std::string(error.what()).find("RigidBody"), std::string::npos) << error.what();
        }
    }
    // Checked after both failed loads, so neither may leave its runner behind in the world.
    EXPECT_EQ(engine.GetWorld().ObjectCount(), 0u);
}

}  // namespace
}  // namespace engine::physics::testing
