#pragma once

#include "engine/core/Clock.h"
#include "engine/core/WorkQueue.h"

namespace engine {

/// The clock and work queue of the running frame loop. Whoever drives frames (the engine loop, a
/// test's frame driver) installs its own with a `Scope`; without one, a real clock and a queue
/// that nothing drains serve.
class MainThread {
public:
    static Clock& CurrentClock() noexcept;
    static WorkQueue& CurrentQueue() noexcept;

    /// Posts work to the current queue.
    static void Post(WorkQueue::Work work) { CurrentQueue().Post(std::move(work)); }

    /// Posts work for the drain of the next frame to begin (never the running frame's).
    static void PostNextFrame(WorkQueue::Work work) { CurrentQueue().PostNextFrame(std::move(work)); }

    /// Installs a clock and a queue until destroyed; scopes nest.
    class Scope {
    public:
        Scope(Clock& clock, WorkQueue& queue) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Clock* _previousClock;
        WorkQueue* _previousQueue;
    };
};

}  // namespace engine
