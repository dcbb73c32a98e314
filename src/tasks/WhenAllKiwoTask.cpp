/*
 * Combines many tasks into one that completes after the last of them. Create subscribes to the
 * pending tasks and counts the finished ones at once; both routes end in CheckCompletion, which
 * lowers a shared count and settles the result when it reaches zero. The errors gathered on the
 * way decide between resolving, a cancellation and an aggregate error.
 */
#include "tasks/WhenAllKiwoTask.h"

#include <algorithm>

#include "tasks/TaskErrors.h"

namespace tasks {

IKiwoTask<> WhenAllKiwoTask::Create(std::span<const IKiwoTask<>> tasksCollection, CancellationStrategy strategy) {
    util::Ref<WhenAllKiwoTask> whenAll(new WhenAllKiwoTask(strategy));
    for (const IKiwoTask<>& task : tasksCollection) {
        if (!task) throw util::ArgumentException("One of the tasks is null", "tasksCollection");
        ++whenAll->_waitingCount;
        switch (task.Status()) {
            case KiwoTaskStatus::Pending:
                task.Done([whenAll] { whenAll->CompleteSuccess(); })
                    .Fail(detail::WaiterFailHandler<WhenAllKiwoTask>(whenAll));
                break;
            case KiwoTaskStatus::Rejected:
                whenAll->CompleteWithError(task.Error());
                break;
            case KiwoTaskStatus::Resolved:
                whenAll->_allFailed = false;
                whenAll->CheckCompletion();
                break;
        }
    }
    // An empty collection goes from 1 to 0 here and resolves at once.
    whenAll->CheckCompletion();  // the enumeration's own count: nothing completes before this
    return IKiwoTask<>(std::move(whenAll));
}

void WhenAllKiwoTask::Resolve() { throw util::InvalidOperationException("ThenAllKiwoTask cannot be resolved"); }

void WhenAllKiwoTask::CompleteSuccess() {
    _allFailed = false;
    CheckCompletion();
}

void WhenAllKiwoTask::CompleteWithError(const std::exception_ptr& error) {
    // Errors e1, e2, e3 end up as e2, e1, e3: only the second goes to the front.
    if (_error.size() == 1) {
        _error.insert(_error.begin(), error);
    } else {
        _error.push_back(error);
    }
    CheckCompletion();
}

void WhenAllKiwoTask::CheckCompletion() {
    if (--_waitingCount != 0 || Status() != KiwoTaskStatus::Pending) return;
    if (_error.empty()) {
        // The qualified call bypasses the override above, which throws.
        KiwoTask<>::Resolve();
        return;
    }
    std::vector<std::exception_ptr> errors = std::move(_error);
    if (CanUseTaskCanceledException() && std::all_of(errors.begin(), errors.end(), IsCancellation)) {
        Reject(std::make_exception_ptr(TaskCanceledException()));
    } else {
        Reject(std::make_exception_ptr(util::AggregateException(std::move(errors))));
    }
}

// Under FullCancel one success is enough to turn cancellations into an aggregate error; PartCancel
// ignores successes.
bool WhenAllKiwoTask::CanUseTaskCanceledException() const {
    return _strategy == CancellationStrategy::PartCancel ||
           (_strategy == CancellationStrategy::FullCancel && _allFailed);
}

}  // namespace tasks
