// One fixed step of the physics world on a race track: 5 capsule runners moving along it, 200
// static boxes of track and 50 trigger pickups.

#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace {

using namespace engine;
using namespace engine::physics;

constexpr float TrackLength = 200.0f;

/// Runs its capsule along the track at 6 m/s, drifting sideways, back to the start at the end.
class BenchRunner : public Component, public ContactListener {
public:
    float Lane = 0.0f;
    int Pickups = 0;
    void FixedUpdate() override {
        Transform& transform = GetTransform();
        Vector3 position = transform.Position();
        if (position.z > TrackLength - 5.0f) {
            transform.SetPosition(Vector3(Lane, 1.0f, 1.0f));
            return;
        }
        const float sideways = std::sin(position.z * 0.3f) * 0.02f;
        Owner().GetComponent<RigidBody>()->MovePosition(position + Vector3(sideways, 0.0f, 6.0f * 0.02f));
    }
    void OnTriggerEnter(Collider&) override { ++Pickups; }
};

void PhysicsStep(benchmark::State& state) {
    Engine engine({.FrameTime = Engine::FixedStep});  // one fixed step per frame
    World& world = engine.GetWorld();
    // 200 boxes: two rows of 100 track segments, 2 m long, side by side.
    for (int i = 0; i < 200; ++i) {
        GameObject& segment = world.CreateObject("segment");
        segment.GetTransform().SetPosition(Vector3(i % 2 == 0 ? -1.5f : 1.5f, -0.5f, 1.0f + 2.0f * static_cast<float>(i / 2)));
        segment.AddComponent<BoxCollider>().SetSize(Vector3(3.0f, 1.0f, 2.0f));
    }
    // 50 triggers: pickups and obstacles along the lanes.
    for (int i = 0; i < 50; ++i) {
        GameObject& pickup = world.CreateObject("pickup");
        pickup.GetTransform().SetPosition(Vector3(static_cast<float>(i % 5) - 2.0f, 0.5f, 4.0f + 3.8f * static_cast<float>(i)));
        SphereCollider& sphere = pickup.AddComponent<SphereCollider>();
        sphere.SetRadius(0.4f);
        sphere.SetIsTrigger(true);
    }
    std::vector<BenchRunner*> runners;
    for (int i = 0; i < 5; ++i) {
        GameObject& runner = world.CreateObject("runner");
        const float lane = static_cast<float>(i) - 2.0f;
        runner.GetTransform().SetPosition(Vector3(lane, 1.0f, 1.0f));
        runner.AddComponent<CapsuleCollider>();
        runner.AddComponent<RigidBody>().SetFreezeRotation({true, true, true});
        runners.push_back(&runner.AddComponent<BenchRunner>());
        runners.back()->Lane = lane;
    }
    PhysicsWorld& physics = PhysicsWorld::Of(engine);
    engine.RunFrames(50);  // land on the track first

    const auto steps = physics.StepCount();
    for (auto _ : state) engine.RunFrame();
    if (physics.StepCount() - steps != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("not one step a frame");
    int pickups = 0;
    for (const BenchRunner* runner : runners) pickups += runner->Pickups;
    state.counters["bodies"] = static_cast<double>(physics.BodyCount());
    state.counters["pickups"] = pickups;
}
BENCHMARK(PhysicsStep)->Name("Physics/StepWith5Runners200Boxes50Triggers")->Unit(benchmark::kMicrosecond);

}  // namespace
