#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Clock.h"
#include "engine/core/GameTime.h"
#include "engine/core/MainThread.h"
#include "engine/core/WorkQueue.h"

namespace engine {

/// Runs frames: each frame tells the queue that it begins, moves the clock on, runs the steps
/// before the work queue, moves game time on, drains the main-thread work queue, then runs the
/// steps after it. Installs its clock, game time and queue as the current ones for its lifetime.
///
/// On the simulated clock (tests, headless runs) every frame advances the clock by the fixed
/// frame time, so runs are fast and repeat exactly. On the real clock (windowed runs) a frame
/// waits for its slot at the target frame rate and measures the time that passed.
class FrameDriver {
public:
    static constexpr Duration DefaultFrameTime = std::chrono::nanoseconds(1'000'000'000 / 60);
    /// The longest frame a real-clock run reports, so a stall does not become one huge step.
    static constexpr Duration LongestRealFrame = std::chrono::milliseconds(250);

    using Step = std::function<void(Duration delta)>;

    /// A driver on a simulated clock starting at `start`.
    explicit FrameDriver(Duration frameTime = DefaultFrameTime, LocalDateTime start = SimulatedClock::DefaultStart());

    /// A driver on the real clock aiming at `targetFrameRate` frames per second (0: no waiting).
    static FrameDriver RealTime(int targetFrameRate);

    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;
    FrameDriver(FrameDriver&& other) = delete;

    /// The work of a frame around the queue (the engine loop sets them).
    void SetSteps(Step beforeQueue, Step afterQueue);

    /// One frame.
    void RunFrame();

    /// `count` frames.
    void RunFrames(std::int64_t count);

    /// Runs frames until `condition` holds, checking it before each frame; gives up after
    /// `maxFrames` frames. Returns whether the condition held.
    bool RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames);

    bool IsSimulated() const noexcept { return !_realTime; }
    /// The simulated clock; an error on a real-clock driver.
    SimulatedClock& Clock();
    /// The clock frames run on.
    engine::Clock& CurrentClock() noexcept { return _realTime ? static_cast<engine::Clock&>(_realClock) : _clock; }
    WorkQueue& Queue() noexcept { return _queue; }
    Duration FrameTime() const noexcept { return _frameTime; }
    /// The frame rate aimed at: on the real clock the driver waits for each frame's slot; on a
    /// simulated clock the rate is only recorded (frames keep their simulated frame time).
    int TargetFrameRate() const noexcept { return _targetFrameRate; }
    /// Sets the frame rate aimed at (0: no waiting); negative rates raise `util::ArgumentException`.
    void SetTargetFrameRate(int targetFrameRate);
    /// The real time the last frame covered (the clock's).
    Duration LastDelta() const noexcept { return _lastDelta; }

    /// The game time of this driver's frames: scale it or pause it here.
    engine::GameTime& GameTime() noexcept { return _gameTime; }
    const engine::GameTime& GameTime() const noexcept { return _gameTime; }
    /// Moves game time on by the running frame's real time and returns the game time the frame
    /// covers. Once per frame: the first call in a frame moves it, later ones give the same span.
    /// The steps before the queue call it where game time starts to count (the engine: after its
    /// input, so a pause that input asks for holds from that frame on); if they do not, the driver
    /// does right after them. Outside a frame it gives the last frame's span.
    Duration AdvanceGameTime();
    /// The game time the last frame covered.
    Duration LastGameDelta() const noexcept { return _lastGameDelta; }
    std::int64_t FrameCount() const noexcept { return _frameCount; }

private:
    struct RealTimeTag {};
    FrameDriver(RealTimeTag, int targetFrameRate);

    Duration NextDelta();

    bool _realTime = false;
    Duration _frameTime;
    int _targetFrameRate = 0;
    SimulatedClock _clock;
    RealClock _realClock;
    WorkQueue _queue;
    engine::GameTime _gameTime;
    MainThread::Scope _scope;
    Step _beforeQueue;
    Step _afterQueue;
    Duration _lastDelta{0};
    Duration _lastGameDelta{0};
    bool _gameTimeDue = false;  ///< the running frame has not moved game time on yet
    Duration _lastFrameAt{0};
    std::int64_t _frameCount = 0;
};

}  // namespace engine
