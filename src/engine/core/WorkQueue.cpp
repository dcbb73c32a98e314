/*
 * Holds work in a current list and a next-frame list; `BeginFrame` puts the second ahead of the
 * first, and `Drain` swaps the current list out and runs it.
 */
#include "engine/core/WorkQueue.h"

#include <exception>

#include "engine/core/ConsoleLog.h"
#include "util/Errors.h"

namespace engine {

void WorkQueue::Post(Work work) {
    if (work) _pending.push_back(std::move(work));
}

void WorkQueue::PostNextFrame(Work work) {
    if (work) _nextFrame.push_back(std::move(work));
}

void WorkQueue::BeginFrame() {
    if (_nextFrame.empty()) return;
    std::vector<Work> joined;
    joined.swap(_nextFrame);
    joined.reserve(joined.size() + _pending.size());
    for (Work& work : _pending) joined.push_back(std::move(work));
    _pending.swap(joined);
}

std::size_t WorkQueue::Drain() {
    if (_draining) throw util::InvalidOperationException("The work queue is already draining");
    _draining = true;
    // The swap leaves `_pending` empty, so work posted by running work lands there for the next
    // drain and cannot disturb this loop.
    _running.swap(_pending);
    const std::size_t count = _running.size();
    for (Work& work : _running) {
        try {
            work();
        } catch (...) {
            ConsoleLog::Exception(std::current_exception());
        }
    }
    _running.clear();
    _draining = false;
    return count;
}

void WorkQueue::Clear() {
    // The work is destroyed in locals, so a destructor that posts finds the member lists intact.
    std::vector<Work> dropped;
    dropped.swap(_pending);
    std::vector<Work> droppedNextFrame;
    droppedNextFrame.swap(_nextFrame);
}

}  // namespace engine
