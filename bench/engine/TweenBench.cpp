// One frame's advance of 10,000 running tweens: half move transforms, half drive float values.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/TweenManager.h"

namespace {

using namespace engine;
using namespace engine::tween;

// The argument is the total number of tweens and has to be even: each pass of the setup loop adds
// one move and one value tween, so 10,000 gives 5,000 of each, while an odd count would end one
// short of the check after the timed loop.
void TweenUpdate(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Engine engine;
    TweenManager& tweens = TweenManager::Of(engine);
    // Sized once and not grown afterwards, because the getter and setter of each value tween hold
    // a reference to an element here, which a reallocation would leave dangling.
    std::vector<float> values(static_cast<std::size_t>(count / 2), 0.0f);
    for (int i = 0; i < count / 2; ++i) {
        Transform& transform = engine.GetWorld().CreateObject("runner").GetTransform();
        // Endless yoyo loops of different lengths, so every tween keeps running.
        tweens.Move(transform, Vector3(static_cast<float>(i), 1.0f, 2.0f), 1.0f + 0.001f * static_cast<float>(i))
            .SetLoops(-1, LoopType::Yoyo);
        float& value = values[static_cast<std::size_t>(i)];
        tweens
            .Value([&value] { return value; }, [&value](float v) { value = v; }, 100.0f,
                   0.5f + 0.001f * static_cast<float>(i))
            .SetLoops(-1, LoopType::Yoyo)
            .SetEase(Ease::InOutSine);
    }
    tweens.Update(1.0f / 60.0f);  // start values read
    for (auto _ : state) {
        tweens.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(values.data());
    }
    // A tween that ended early would make later frames cheaper while the item count still assumed
    // all of them.
    if (tweens.ActiveCount() != static_cast<std::size_t>(count)) state.SkipWithError("tweens stopped running");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(TweenUpdate)->Name("Tween/UpdateRunning")->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
