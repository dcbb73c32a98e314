#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/FrameDriver.h"
#include "engine/core/ImmediateGui.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "util/Ambient.h"

namespace engine {

/// How an engine runs.
struct EngineOptions {
    /// Frames on the real clock at `TargetFrameRate` (windowed) instead of the simulated clock.
    bool RealTime = false;
    /// The frame time of the simulated clock.
    Duration FrameTime = FrameDriver::DefaultFrameTime;
    int TargetFrameRate = 60;
    /// The seed of the engine's random source.
    std::uint64_t Seed = 1;
};

/// Work that later layers hang into the frame, called in the order added. Work added while the
/// hook runs first runs on its next run; work removed while it runs is not called again, not even
/// later in the same run.
class FrameHook {
public:
    using Id = std::uint64_t;

    Id Add(std::function<void()> work);
    void Remove(Id id);

    /// Runs the work in order; an error from one piece is logged and the others still run.
    void Run();

private:
    std::vector<std::pair<Id, std::function<void()>>> _work;
    std::vector<std::pair<Id, std::function<void()>>> _added;  ///< while running
    std::vector<Id> _removed;                                  ///< while running
    Id _lastId = 0;
    bool _running = false;
};

/// The steps of the frame loop, in the order a frame runs them (see `Engine`).
enum class FrameStep {
    Input,            ///< the input and poll hooks
    FixedComponents,  ///< the components' fixed step, once per fixed step
    PhysicsHook,      ///< the physics hook, once per fixed step
    Update,           ///< the components' per-frame step
    Queue,            ///< the main-thread work queue (flows resumed, work posted)
    Late,             ///< the late hooks and the components' late step
    Draw,             ///< the immediate-mode drawers and the draw hook
    Destroy,          ///< destruction and a pending scene load
};

/// Watches the frame loop for measurement: told when each step begins and when the frame ends.
/// An engine without one does no more than test a pointer per step.
class FrameStepProbe {
public:
    virtual ~FrameStepProbe() = default;
    /// `step` begins now (the step before it, if any, has ended).
    virtual void StepBegins(FrameStep step) = 0;
    /// The frame's last step has ended.
    virtual void FrameEnds() = 0;
};

/// The frame loop around a world:
///
/// 1. input, then the poll hook (completed web requests); 2. fixed steps of 0.02 s, as many as
///    the time that passed needs (components' fixed step, then the physics hook); 3. components'
///    per-frame step; 4. the main-thread work queue; 5. the late hooks (tweens, animation);
///    6. components' late step (constraints, camera); 7. drawing: `Gui()` is cleared, every
///    `ImmediateDrawer` component draws into it, then the draw hook runs; 8. destruction of what
///    was marked during the frame, then a scene load asked for during the frame.
class Engine {
public:
    static constexpr Duration FixedStep = std::chrono::milliseconds(20);
    /// At most this many fixed steps per frame, so a slow frame does not snowball.
    static constexpr int MaxFixedStepsPerFrame = 8;

    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine whose frame loop runs (the last one made that is still alive); engines end in
    /// the reverse order they were made.
    static Engine* Current() noexcept;

    World& GetWorld() noexcept { return *_world; }
    SceneManager& Scenes() noexcept { return *_scenes; }
    FrameDriver& Frames() noexcept { return _frames; }

    void RunFrame() { _frames.RunFrame(); }
    void RunFrames(std::int64_t count) { _frames.RunFrames(count); }
    bool RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames) {
        return _frames.RunUntil(condition, maxFrames);
    }

    /// Pauses or resumes the application and tells the components (every call, even one that
    /// changes nothing). While paused, game time stands still: `DeltaTime()` is 0, no fixed step
    /// (physics) runs, tweens, animation, particles and the task library's delays do not move;
    /// components' per-frame steps, the hooks and the real time go on (the UI keeps working).
    /// A pause asked for before or in a frame's input hook holds from that frame on; one asked
    /// for later in a frame, from the next.
    void SetApplicationPaused(bool paused);
    bool IsApplicationPaused() const noexcept { return _frames.GameTime().Paused(); }

    /// How fast game time runs against real time (1 unless set): `DeltaTime()` and so fixed
    /// steps, tweens, animation, particles and delays follow it. A negative or non-finite scale
    /// raises `util::ArgumentException`. It takes effect as a pause does.
    void SetTimeScale(float scale) { _frames.GameTime().SetScale(scale); }
    float TimeScale() const noexcept { return _frames.GameTime().Scale(); }
    /// The game time of this engine's frames (also `MainThread::CurrentGameTime()`): the time
    /// the race timer and delays count.
    const GameTime& GetGameTime() const noexcept { return _frames.GameTime(); }

    FrameHook& InputHook() noexcept { return _input; }
    /// Runs right after the input hook: work the frame waits on from outside, such as the web
    /// requests of a `WebRequestPump`.
    FrameHook& PollHook() noexcept { return _poll; }
    /// Runs after the components' fixed step in every fixed step.
    FrameHook& PhysicsHook() noexcept { return _physics; }
    FrameHook& LateHook() noexcept { return _late; }
    /// Runs in the drawing step, after the immediate-mode drawers filled `Gui()`.
    FrameHook& DrawHook() noexcept { return _draw; }

    /// Watches the steps of the frames from now on (none: `nullptr`); the probe must outlive its
    /// use. It does not change what a frame does.
    void SetFrameStepProbe(FrameStepProbe* probe) noexcept { _probe = probe; }

    /// What the components that are `ImmediateDrawer`s drew this frame: cleared at the start of
    /// each drawing step, read by the draw hook (the windowed renderer) and, headless, by tests.
    ImmediateGui& Gui() noexcept { return _gui; }

    /// Game seconds the current frame covers: its real time times the time scale, 0 while
    /// paused. Set after the frame's input and poll hooks (they still see the last frame's).
    float DeltaTime() const noexcept { return _deltaSeconds; }
    /// Game seconds of a fixed step (always 0.02: a time scale changes how many steps run).
    float FixedDeltaTime() const noexcept { return std::chrono::duration<float>(FixedStep).count(); }
    /// Game seconds since the engine started.
    double TimeSinceStart() const noexcept {
        return std::chrono::duration<double>(_frames.GameTime().Elapsed()).count();
    }
    /// Real seconds the current frame covers, whatever the scale or pause (set before input).
    float UnscaledDeltaTime() const noexcept { return _unscaledDeltaSeconds; }
    /// Real seconds since the engine started (what a frame-rate counter measures with).
    double UnscaledTimeSinceStart() const noexcept { return _unscaledTimeSinceStart; }

private:
    void BeforeQueue(Duration delta);
    void AfterQueue();
    void Mark(FrameStep step) {
        if (_probe) _probe->StepBegins(step);
    }

    FrameDriver _frames;
    std::unique_ptr<World> _world;
    std::unique_ptr<SceneManager> _scenes;
    FrameHook _input;
    FrameHook _poll;
    FrameHook _physics;
    FrameHook _late;
    FrameHook _draw;
    ImmediateGui _gui;
    FrameStepProbe* _probe = nullptr;
    Duration _accumulated{0};
    float _deltaSeconds = 0.0f;
    float _unscaledDeltaSeconds = 0.0f;
    double _unscaledTimeSinceStart = 0.0;
    /// Makes this engine the current one from its construction until its destruction steps ran.
    std::optional<util::Ambient<Engine>::Scope> _current;
};

}  // namespace engine
