#include "engine/core/FrameDriver.h"

#include "util/Errors.h"

namespace engine {

FrameDriver::FrameDriver(Duration frameTime, LocalDateTime start)
    : _frameTime(frameTime), _clock(start), _scope(_clock, _queue) {
    if (frameTime <= Duration::zero()) {
        throw util::ArgumentException("The frame time must be positive", "frameTime");
    }
}

FrameDriver::~FrameDriver() { _queue.Clear(); }

void FrameDriver::RunFrame() {
    _clock.Advance(_frameTime);
    _queue.Drain();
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
    return condition();
}

}  // namespace engine
