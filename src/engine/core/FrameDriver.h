#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Clock.h"
#include "engine/core/MainThread.h"
#include "engine/core/WorkQueue.h"

namespace engine {

/// Runs frames on a simulated clock: each frame advances the clock by the frame time, then
/// drains the main-thread work queue. Installs its clock and queue as the current ones for its
/// lifetime. Tests and headless runs use it; the full engine loop builds on it.
class FrameDriver {
public:
    static constexpr Duration DefaultFrameTime = std::chrono::nanoseconds(1'000'000'000 / 60);

    explicit FrameDriver(Duration frameTime = DefaultFrameTime,
                         LocalDateTime start = SimulatedClock::DefaultStart());
    ~FrameDriver();
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    /// One frame.
    void RunFrame();

    /// `count` frames.
    void RunFrames(std::int64_t count);

    /// Runs frames until `condition` holds, checking it before each frame; gives up after
    /// `maxFrames` frames. Returns whether the condition held.
    bool RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames);

    SimulatedClock& Clock() noexcept { return _clock; }
    WorkQueue& Queue() noexcept { return _queue; }
    Duration FrameTime() const noexcept { return _frameTime; }
    std::int64_t FrameCount() const noexcept { return _frameCount; }

private:
    Duration _frameTime;
    SimulatedClock _clock;
    WorkQueue _queue;
    MainThread::Scope _scope;
    std::int64_t _frameCount = 0;
};

}  // namespace engine
