/*
 * Runs one frame in two halves around the main-thread work queue: `BeforeQueue` handles input,
 * game time, fixed steps and updates, and `AfterQueue` handles late work, drawing, destruction and
 * scene loads. The frame driver calls both through the callbacks set in the constructor. Outside
 * work joins through `FrameHook`, which holds back changes made during a run so that its list
 * stays intact while iterated.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <iterator>

#include "engine/core/ConsoleLog.h"
#include "engine/core/Random.h"

namespace engine {

namespace {
FrameDriver MakeDriver(const EngineOptions& options) {
    if (options.RealTime) return FrameDriver::RealTime(options.TargetFrameRate);
    return FrameDriver(options.FrameTime);
}
}  // namespace

FrameHook::Id FrameHook::Add(std::function<void()> work) {
    (_running ? _added : _work).emplace_back(++_lastId, std::move(work));
    return _lastId;
}

void FrameHook::Remove(Id id) {
    if (_running) {
        _removed.push_back(id);
    } else {
        std::erase_if(_work, [id](const auto& entry) { return entry.first == id; });
        std::erase_if(_added, [id](const auto& entry) { return entry.first == id; });
    }
}

void FrameHook::Run() {
    _running = true;
    for (auto& [id, work] : _work) {
        if (std::find(_removed.begin(), _removed.end(), id) != _removed.end()) continue;
        try {
            work();
        } catch (...) {
            ConsoleLog::Exception(std::current_exception(), "A frame step failed");
        }
    }
    // Must be cleared before the removals below, or `Remove` would only queue the ids again.
    _running = false;
    std::move(_added.begin(), _added.end(), std::back_inserter(_work));
    _added.clear();
    for (const Id id : std::exchange(_removed, {})) Remove(id);
}

Engine::Engine(EngineOptions options)
    : _frames(MakeDriver(options)),
      _world(std::make_unique<World>()),
      _scenes(std::make_unique<SceneManager>(*_world)) {
    Random::Seed(options.Seed);
    _frames.SetSteps([this](Duration delta) { BeforeQueue(delta); }, [this](Duration) { AfterQueue(); });
    // Comes last, so the engine becomes current only once its world, scenes and frame steps are in
    // place.
    _current.emplace(*this);
}

Engine::~Engine() {
    // Destruction steps run while the engine is whole and current: they may still post work (the
    // queue outlives them) or let go of their scene-loaded subscriptions.
    _world->DestroyAll();
    _current.reset();
    // The scene manager was built on a reference to the world, so it goes first.
    _scenes.reset();
    _world.reset();
}

Engine* Engine::Current() noexcept { return util::Ambient<Engine>::Installed(); }

void Engine::SetApplicationPaused(bool paused) {
    _frames.GameTime().SetPaused(paused);
    _world->SetApplicationPaused(paused);
}

void Engine::BeforeQueue(Duration delta) {
    _scenes->SetInFrame(true);
    _unscaledDeltaSeconds = std::chrono::duration<float>(delta).count();
    _unscaledTimeSinceStart += std::chrono::duration<double>(delta).count();
    Mark(FrameStep::Input);
    _input.Run();
    _poll.Run();
    // Game time starts to count here, so a pause from input (focus lost, a key) holds at once.
    const Duration gameDelta = _frames.AdvanceGameTime();
    _deltaSeconds = std::chrono::duration<float>(gameDelta).count();
    _accumulated += gameDelta;
    // Time short of a full step carries over: 50 ms runs two steps and leaves 10 ms for the next
    // frame.
    for (int steps = 0; _accumulated >= FixedStep; ++steps) {
        // Reached only if a full step is still due after eight. From 200 ms, eight steps use 160
        // ms and the other 40 ms are dropped.
        if (steps == MaxFixedStepsPerFrame) {
            _accumulated = Duration::zero();
            break;
        }
        _accumulated -= FixedStep;
        Mark(FrameStep::FixedComponents);
        _world->RunFixedUpdate();
        Mark(FrameStep::PhysicsHook);
        _physics.Run();
    }
    Mark(FrameStep::Update);
    _world->RunUpdate();
    Mark(FrameStep::Queue);
}

void Engine::AfterQueue() {
    Mark(FrameStep::Late);
    _late.Run();
    _world->RunLateUpdate();
    Mark(FrameStep::Draw);
    _gui.Clear();
    _world->RunImmediateGui(_gui);
    _draw.Run();
    Mark(FrameStep::Destroy);
    // Objects marked during the frame go before a pending scene load is handled, and the scene
    // manager is told the frame is over in between.
    _world->ProcessDestroyed();
    _scenes->SetInFrame(false);
    _scenes->ProcessPending();
    if (_probe) _probe->FrameEnds();
}

}  // namespace engine
