// Building the render list of a race-sized scene: five 15-part figures and 300 other objects.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorMultiplier.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Fog.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderList.h"
#include "engine/render/TextMesh.h"
#include "support/AllocationCounter.h"

namespace {

using namespace engine;
using namespace engine::render;

/// Stands for the other components a track object has (a collider, a mover).
class Obstacle : public Component {
public:
    float Push = 1.0f;
};

MeshRenderer& AddMesh(World& world, const std::string& name, Transform* parent, const Vector3& position,
                      PrimitiveKind shape, const Vector3& size, Color colour) {
    GameObject& object = world.CreateObject(name, parent);
    object.GetTransform().SetLocalPosition(position);
    auto& mesh = object.AddComponent<MeshRenderer>();
    mesh.Shape = shape;
    mesh.Size = size;
    mesh.Color = colour;
    return mesh;
}

/// A stickman of 15 parts (pelvis, torso, head, and two arms and legs of three parts each) made of
/// capsules, spheres and boxes under one root with a colour multiplier, a name tag and a shadow.
void AddFigure(World& world, int index) {
    GameObject& root = world.CreateObject("Runner" + std::to_string(index));
    root.GetTransform().SetLocalPosition({float(index) * 1.5f - 3.0f, 1.0f, 0.0f});
    root.AddComponent<ColorMultiplier>();
    root.AddComponent<TextMesh>().Text = "Bot " + std::to_string(index);
    const Color skin{0.9f, 0.3f, 0.6f, 1.0f};
    MeshRenderer& pelvis =
        AddMesh(world, "Pelvis", &root.GetTransform(), {0, 0, 0}, PrimitiveKind::Sphere, Vector3(0.3f), skin);
    pelvis.CastsShadow = true;
    Transform* at = &pelvis.GetTransform();
    Transform* torso =
        &AddMesh(world, "Torso", at, {0, 0.4f, 0}, PrimitiveKind::Capsule, {0.2f, 0.6f, 0.2f}, skin).GetTransform();
    AddMesh(world, "Head", torso, {0, 0.55f, 0}, PrimitiveKind::Sphere, Vector3(0.35f), skin);
    for (const float side : {-1.0f, 1.0f}) {
        Transform* upper = &AddMesh(world, "UpperArm", torso, {side * 0.2f, 0.25f, 0}, PrimitiveKind::Capsule,
                                    {0.1f, 0.35f, 0.1f}, skin)
                                .GetTransform();
        Transform* lower =
            &AddMesh(world, "LowerArm", upper, {0, -0.3f, 0}, PrimitiveKind::Capsule, {0.09f, 0.3f, 0.09f}, skin)
                 .GetTransform();
        AddMesh(world, "Hand", lower, {0, -0.2f, 0}, PrimitiveKind::Sphere, Vector3(0.1f), skin);
        Transform* thigh =
            &AddMesh(world, "UpperLeg", at, {side * 0.1f, -0.1f, 0}, PrimitiveKind::Capsule, {0.12f, 0.4f, 0.12f}, skin)
                 .GetTransform();
        Transform* shin =
            &AddMesh(world, "LowerLeg", thigh, {0, -0.4f, 0}, PrimitiveKind::Capsule, {0.1f, 0.4f, 0.1f}, skin)
                 .GetTransform();
        AddMesh(world, "Foot", shin, {0, -0.25f, 0.05f}, PrimitiveKind::Box, {0.1f, 0.05f, 0.2f}, skin);
    }
}

/// Five figures, 300 objects along a track (platforms, obstacles, see-through puddles and hearts),
/// a camera, light and fog.
void BuildRaceScene(World& world) {
    GameObject& camera = world.CreateObject("Camera");
    camera.GetTransform().SetLocalPosition({0, 6, -8});
    camera.GetTransform().SetLocalRotation(EulerDegrees({25, 0, 0}));
    camera.AddComponent<Camera>();
    world.CreateObject("Sun").AddComponent<DirectionalLight>();
    world.CreateObject("Fog").AddComponent<Fog>();
    GameObject& track = world.CreateObject("Track");
    const PrimitiveKind kinds[] = {PrimitiveKind::Box, PrimitiveKind::RoundedBox, PrimitiveKind::Cylinder,
                                   PrimitiveKind::Cone, PrimitiveKind::Plane};
    for (int i = 0; i < 300; ++i) {
        const Color colour{0.2f + 0.002f * float(i), 0.6f, 0.9f, i % 10 == 0 ? 0.6f : 1.0f};
        const Vector3 at{float(i % 5) * 2.0f - 4.0f, i % 3 == 0 ? 0.0f : 0.5f, float(i / 5) * 3.0f};
        AddMesh(world, "Part" + std::to_string(i), &track.GetTransform(), at, kinds[i % 5], {2.0f, 1.0f, 2.0f}, colour)
            .Owner()
            .AddComponent<Obstacle>();
    }
    for (int figure = 0; figure < 5; ++figure) AddFigure(world, figure);
}

void BuildRaceList(benchmark::State& state) {
    World world;
    BuildRaceScene(world);
    RenderList list;
    BuildRenderList(world, list);  // grows the list once
    std::uint64_t allocations = 0;
    {
        benchsupport::AllocationCounter counter;
        for (auto _ : state) {
            BuildRenderList(world, list);
            benchmark::DoNotOptimize(list.Opaque.data());
        }
        allocations = counter.Count();
    }
    state.counters["meshes"] = double(list.Opaque.size() + list.Transparent.size());
    state.counters["shadows"] = double(list.Shadows.size());
    state.counters["allocations_per_build"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BuildRaceList)->Name("RenderList/Build5Figures300Objects")->Unit(benchmark::kMicrosecond);

}  // namespace
