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

    /// Runs, in posting order, all work posted before this call. An error escaping one piece of
    /// work goes to the console log and the rest still runs. Returns how many pieces ran.
    std::size_t Drain();

    /// Work waiting for the next drain.
    std::size_t PendingCount() const noexcept { return _pending.size(); }

    /// Drops all waiting work without running it.
    void Clear();

private:
    std::vector<Work> _pending;
    std::vector<Work> _running;
    bool _draining = false;
};

}  // namespace engine
