#pragma once

#include <cstddef>
#include <vector>

#include "util/SmallFunction.h"

namespace engine {

/// The main-thread work queue: work posted here runs when the frame loop drains the queue,
/// once per frame. Work posted while the queue drains runs on the next drain.
class WorkQueue {
public:
    using Work = util::SmallFunction<void()>;

    WorkQueue() = default;
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    /// Adds work for the next drain. Empty work is ignored.
    void Post(Work work);

    /// Adds work for the drain of the next frame to begin: work posted while a frame runs (before,
    /// during or after its drain) waits for the frame after. It runs first in that drain, in
    /// posting order. Empty work is ignored.
    void PostNextFrame(Work work);

    /// Tells the queue that a frame begins, so work posted for the next frame joins this frame's
    /// drain (the frame driver calls it before anything else of the frame).
    void BeginFrame();

    /// Runs, in posting order, all work posted before this call. An error escaping one piece of
    /// work goes to the console log and the rest still runs. Returns how many pieces ran.
    std::size_t Drain();

    /// Work waiting for the next drain or the next frame.
    std::size_t PendingCount() const noexcept { return _pending.size() + _nextFrame.size(); }

    /// Drops all waiting work without running it.
    void Clear();

private:
    std::vector<Work> _pending;
    std::vector<Work> _nextFrame;
    std::vector<Work> _running;
    bool _draining = false;
};

}  // namespace engine
