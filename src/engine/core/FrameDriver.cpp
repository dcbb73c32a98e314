/*
 * Paces frames on a simulated or a real clock and runs the work of each in a fixed order. RunFrame
 * takes the frame's span from NextDelta, passes it to both steps and has AdvanceGameTime turn it
 * into game time before the queue drains. RunFrames and RunUntil both loop over RunFrame.
 */
#include "engine/core/FrameDriver.h"

#include <thread>

#include "util/Errors.h"

namespace engine {

FrameDriver::FrameDriver(Duration frameTime, LocalDateTime start)
    : _frameTime(frameTime), _clock(start), _scope(_clock, _queue, _gameTime) {
    if (frameTime <= Duration::zero()) {
        throw util::ArgumentException("The frame time must be positive", "frameTime");
    }
    // Whole frames per second, rounded down: 16,666,666 ns gives 60.
    _targetFrameRate = static_cast<int>(std::chrono::seconds(1) / frameTime);
}

FrameDriver::FrameDriver(RealTimeTag, int targetFrameRate)
    : _realTime(true),
      _frameTime(targetFrameRate > 0 ? Duration(1'000'000'000 / targetFrameRate) : Duration::zero()),
      _scope(_realClock, _queue, _gameTime) {
    if (targetFrameRate < 0) throw util::ArgumentException("The frame rate cannot be negative", "targetFrameRate");
    _targetFrameRate = targetFrameRate;
    // The first frame's span is measured from here, not from the clock's zero.
    _lastFrameAt = _realClock.Monotonic();
}

void FrameDriver::SetTargetFrameRate(int targetFrameRate) {
    if (targetFrameRate < 0) throw util::ArgumentException("The frame rate cannot be negative", "targetFrameRate");
    _targetFrameRate = targetFrameRate;
    if (_realTime) _frameTime = targetFrameRate > 0 ? Duration(1'000'000'000 / targetFrameRate) : Duration::zero();
}

FrameDriver FrameDriver::RealTime(int targetFrameRate) { return FrameDriver(RealTimeTag{}, targetFrameRate); }

// Drops queued work while the clock, game time and scope still exist, as members are destroyed
// after this body.
FrameDriver::~FrameDriver() { _queue.Clear(); }

SimulatedClock& FrameDriver::Clock() {
    if (_realTime) throw util::InvalidOperationException("This frame driver runs on the real clock");
    return _clock;
}

void FrameDriver::SetSteps(Step beforeQueue, Step afterQueue) {
    _beforeQueue = std::move(beforeQueue);
    _afterQueue = std::move(afterQueue);
}

Duration FrameDriver::NextDelta() {
    if (!_realTime) {
        _clock.Advance(_frameTime);
        return _frameTime;
    }
    const Duration slot = _lastFrameAt + _frameTime;
    const Duration now = _realClock.Monotonic();
    if (now < slot) std::this_thread::sleep_for(slot - now);
    const Duration at = _realClock.Monotonic();
    // A stall of 2 s counts as 250 ms; the rest is lost, since the next frame is measured from
    // `at`.
    const Duration delta = std::min(at - _lastFrameAt, LongestRealFrame);
    _lastFrameAt = at;
    return delta;
}

Duration FrameDriver::AdvanceGameTime() {
    if (_gameTimeDue) {
        _gameTimeDue = false;
        _lastGameDelta = _gameTime.Advance(_lastDelta);
    }
    return _lastGameDelta;
}

void FrameDriver::RunFrame() {
    _queue.BeginFrame();
    _lastDelta = NextDelta();
    // Set after `_lastDelta`, so that whichever call moves game time uses this frame's span.
    _gameTimeDue = true;
    if (_beforeQueue) _beforeQueue(_lastDelta);
    // Changes nothing if the step before the queue already called it; otherwise queued work would
    // see the previous frame's game time.
    AdvanceGameTime();
    _queue.Drain();
    if (_afterQueue) _afterQueue(_lastDelta);
    ++_frameCount;
}

void FrameDriver::RunFrames(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) RunFrame();
}

bool FrameDriver::RunUntil(const std::function<bool()>& condition, std::int64_t maxFrames) {
    for (std::int64_t i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        RunFrame();
    }
    // Catches a condition that the last allowed frame made true.
    return condition();
}

}  // namespace engine
