// World queries of one frame: five 15-part figures (hierarchies four levels deep) and 300 flat
// objects, every transform asked once for its world matrix, position, rotation, world scale and
// a point brought into its own space, after the roots moved.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/World.h"

namespace {

using namespace engine;

constexpr int FigureCount = 5;
constexpr int FlatCount = 300;

/// A figure of 15 parts: pelvis at the top; torso, shadow and the legs under it; neck and arms
/// under the torso; head under the neck, lower limbs and feet at the bottom (four levels).
Transform& MakeFigure(World& world, float x, std::vector<Transform*>& all) {
    const auto part = [&](const char* name, Transform* parent, Vector3 at) -> Transform& {
        Transform& transform = world.CreateObject(name, parent).GetTransform();
        transform.SetLocalPosition(at);
        transform.SetLocalRotation(EulerDegrees(Vector3(5.0f, 10.0f, 0.0f)));
        all.push_back(&transform);
        return transform;
    };
    Transform& pelvis = part("Pelvis", nullptr, Vector3(x, 1.0f, 0.0f));
    pelvis.SetLocalScale(Vector3(1.2f));
    Transform& torso = part("Torso", &pelvis, Vector3(0.0f, 0.5f, 0.0f));
    part("Shadow", &pelvis, Vector3(0.0f, -1.0f, 0.0f));
    Transform& neck = part("Neck", &torso, Vector3(0.0f, 0.5f, 0.0f));
    part("Head", &neck, Vector3(0.0f, 0.2f, 0.0f));
    for (const float side : {-1.0f, 1.0f}) {
        Transform& upperArm = part("UpperArm", &torso, Vector3(0.3f * side, 0.4f, 0.0f));
        part("LowerArm", &upperArm, Vector3(0.0f, -0.35f, 0.0f));
        Transform& upperLeg = part("UpperLeg", &pelvis, Vector3(0.15f * side, -0.1f, 0.0f));
        Transform& lowerLeg = part("LowerLeg", &upperLeg, Vector3(0.0f, -0.45f, 0.0f));
        part("Foot", &lowerLeg, Vector3(0.0f, -0.45f, 0.1f));
    }
    return pelvis;
}

struct Frame {
    World world;
    std::vector<Transform*> roots;
    std::vector<Transform*> all;

    Frame() {
        for (int i = 0; i < FigureCount; ++i) roots.push_back(&MakeFigure(world, 2.0f * static_cast<float>(i), all));
        for (int i = 0; i < FlatCount; ++i) {
            Transform& transform = world.CreateObject("Box").GetTransform();
            transform.SetLocalPosition(Vector3(static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20)));
            roots.push_back(&transform);
            all.push_back(&transform);
        }
    }

    /// What a frame's readers (the render list, physics, constraints) ask of every transform.
    /// Each answer is handed to the benchmark as it comes, so no chain of additions is timed.
    void Query() const {
        for (const Transform* transform : all) {
            Matrix4 matrix = transform->LocalToWorld();
            benchmark::DoNotOptimize(matrix);
            Vector3 position = transform->Position();
            benchmark::DoNotOptimize(position);
            Quaternion rotation = transform->Rotation();
            benchmark::DoNotOptimize(rotation);
            Vector3 scale = transform->LossyScale();
            benchmark::DoNotOptimize(scale);
            Vector3 local = transform->InverseTransformPoint(Vector3(1.0f, 2.0f, 3.0f));
            benchmark::DoNotOptimize(local);
        }
    }
};

/// The roots move each frame (runners and moving platforms); the figures' own parts keep their
/// local placement.
void RootsMoved(benchmark::State& state) {
    Frame scene;
    float step = 0.0f;
    for (auto _ : state) {
        step += 0.01f;
        for (Transform* root : scene.roots) root->SetLocalPosition(root->LocalPosition() + Vector3(0.0f, 0.0f, 0.01f));
        for (int i = 0; i < FigureCount; ++i)
            scene.roots[static_cast<std::size_t>(i)]->SetLocalRotation(EulerDegrees(Vector3(0.0f, step, 0.0f)));
        scene.Query();
    }
    if (scene.all.size() != FigureCount * 15 + FlatCount) state.SkipWithError("figure shape changed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.all.size()));
}
BENCHMARK(RootsMoved)->Name("Transform/WorldQueries5Figures300Objects/RootsMoved")->Unit(benchmark::kMicrosecond);

/// As above, and every part of every figure turned as an animation clip would.
void AllPartsAnimated(benchmark::State& state) {
    Frame scene;
    float step = 0.0f;
    for (auto _ : state) {
        step += 0.01f;
        for (Transform* root : scene.roots) root->SetLocalPosition(root->LocalPosition() + Vector3(0.0f, 0.0f, 0.01f));
        const Quaternion turn = EulerDegrees(Vector3(step, 0.0f, 0.0f));
        for (std::size_t i = 0; i < FigureCount * 15; ++i) scene.all[i]->SetLocalRotation(turn);
        scene.Query();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.all.size()));
}
BENCHMARK(AllPartsAnimated)
    ->Name("Transform/WorldQueries5Figures300Objects/AllPartsAnimated")
    ->Unit(benchmark::kMicrosecond);

/// Nothing moves: the same queries of a frame where everything stands still (the track's boxes).
void NothingMoved(benchmark::State& state) {
    Frame scene;
    for (auto _ : state) scene.Query();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.all.size()));
}
BENCHMARK(NothingMoved)->Name("Transform/WorldQueries5Figures300Objects/NothingMoved")->Unit(benchmark::kMicrosecond);

}  // namespace
