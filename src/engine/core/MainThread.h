#pragma once

#include "engine/core/Clock.h"
#include "engine/core/GameTime.h"
#include "engine/core/WorkQueue.h"
#include "util/Ambient.h"

namespace engine {

/// The clock, game time and work queue of the running frame loop. Whoever drives frames (the
/// engine loop, a test's frame driver) installs its own with a `Scope`; without one, a real clock
/// and a queue that nothing drains serve.
class MainThread {
public:
    static Clock& CurrentClock() noexcept;
    static WorkQueue& CurrentQueue() noexcept;

    /// The game time of the running frame loop (`GameTime::Elapsed`): what delays and the race
    /// timer count. A scope installed without game time gives its clock's monotonic time.
    static Duration CurrentGameTime() noexcept;

    /// Posts work to the current queue.
    static void Post(WorkQueue::Work work) { CurrentQueue().Post(std::move(work)); }

    /// Posts work for the drain of the next frame to begin (never the running frame's).
    static void PostNextFrame(WorkQueue::Work work) { CurrentQueue().PostNextFrame(std::move(work)); }

private:
    /// The clock and queue a scope installs, held as one ambient service.
    struct Loop {
        Clock& clock;
        WorkQueue& queue;
        const GameTime* gameTime;
    };

public:
    /// Installs a clock, a queue and possibly game time until destroyed; scopes nest and end in
    /// order.
    class Scope {
    public:
        /// Game time is the clock's monotonic time here (never paused, never scaled).
        Scope(Clock& clock, WorkQueue& queue) noexcept : _loop{clock, queue, nullptr}, _scope(_loop) {}
        Scope(Clock& clock, WorkQueue& queue, const GameTime& gameTime) noexcept
            : _loop{clock, queue, &gameTime}, _scope(_loop) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Loop _loop;
        util::Ambient<Loop>::Scope _scope;
    };
};

}  // namespace engine
