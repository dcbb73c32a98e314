// The frame loop's cost per component, and loading a scene file of 1,000 objects.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/SceneLoader.h"
#include "support/TempFolder.h"

namespace {

using namespace engine;

/// A per-frame step doing a little real work: moving its object.
class Mover : public Component {
public:
    float Speed = 1.0f;
    GameObject* Target = nullptr;
    std::string Label;
    void Update() override { GetTransform().SetLocalPosition(GetTransform().LocalPosition() + Vector3(0, 0, Speed * 0.016f)); }

    static void Describe(FieldList<Mover>& fields) {
        fields.Field("Speed", &Mover::Speed).Field("Target", &Mover::Target).Field("Label", &Mover::Label);
    }
};

void FrameWithComponents(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Engine engine;
    for (int i = 0; i < count; ++i) engine.GetWorld().CreateObject("mover").AddComponent<Mover>();
    engine.RunFrame();  // start steps out of the way
    for (auto _ : state) engine.RunFrame();
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FrameWithComponents)->Name("FrameLoop/PerFrameStep")->Arg(10'000)->Unit(benchmark::kMicrosecond);

/// A scene of `count` objects, each with a transform, a child, and a component with three fields
/// (one a reference to the previous object).
std::string SceneOf(int count) {
    std::string json = R"({"objects": [)";
    for (int i = 0; i < count; ++i) {
        if (i) json += ",";
        json += R"({"id": "o)" + std::to_string(i) + R"(", "name": "Object )" + std::to_string(i) +
                R"(", "position": [)" + std::to_string(i) + R"(, 0, 1], "rotation": {"euler": [0, 90, 0]},
                   "components": [{"type": "BenchMover", "fields": {"Speed": 2.5, "Label": "runner", "Target": ")" +
                (i ? "o" + std::to_string(i - 1) : std::string("o0")) + R"("}}],
                   "children": [{"name": "Body"}]})";
    }
    return json + "]}";
}

/// From the file's text to live objects: parsing, building, setting fields, resolving references
/// and the creation steps.
void LoadScene(benchmark::State& state) {
    static const bool registered = (ComponentRegistry::Global().Register<Mover>("BenchMover"), true);
    (void)registered;
    const auto count = static_cast<int>(state.range(0));
    const std::string text = SceneOf(count);
    const testsupport::TempFolder folder("ovandrel-bench");
    {
        Resources resources(folder.Path());
        for (auto _ : state) {
            state.PauseTiming();
            auto world = std::make_unique<World>();
            state.ResumeTiming();
            const auto roots = SceneLoader(*world, resources).LoadObjects(Json::parse(text), "scenes/Bench");
            benchmark::DoNotOptimize(roots.data());
            state.PauseTiming();  // tearing the world down is not part of the load
            if (world->ObjectCount() != static_cast<std::size_t>(2 * count)) state.SkipWithError("objects missing");
            world.reset();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(LoadScene)->Name("SceneLoad/Objects")->Arg(1'000)->Unit(benchmark::kMillisecond);

}  // namespace
