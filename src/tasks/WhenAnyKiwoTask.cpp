/*
 * Produces a task that takes the first outcome seen among the given tasks. Create handles finished
 * tasks in span order and subscribes to pending ones; both kinds go through the same two handlers,
 * which act only while the result is pending.
 */
#include "tasks/WhenAnyKiwoTask.h"

namespace tasks {

IKiwoTask<IKiwoTask<>> WhenAnyKiwoTask::Create(std::span<const IKiwoTask<>> tasks) {
    util::Ref<WhenAnyKiwoTask> whenAny(new WhenAnyKiwoTask());
    for (const IKiwoTask<>& task : tasks) {
        if (!task) throw util::ArgumentException("One of tasks is null", "tasks");
        switch (task.Status()) {
            case KiwoTaskStatus::Pending: {
                // The callback is stored in the task itself, so capturing a handle would make the
                // task own itself; the raw pointer becomes a handle again when the callback runs.
                KiwoTask<>* element = task.Get();
                ++whenAny->_pendingCount;
                task.Done([whenAny, element] { whenAny->HandleInnerTaskDone(IKiwoTask<>(element)); })
                    .Fail(detail::WaiterFailHandler<WhenAnyKiwoTask>(whenAny));
                break;
            }
            case KiwoTaskStatus::Rejected: whenAny->HandleInnerTaskFailed(task.Error()); break;
            case KiwoTaskStatus::Resolved: whenAny->HandleInnerTaskDone(task); break;
        }
    }
    // For an empty span the count goes from 1 to 0, so waiters are released with no outcome.
    whenAny->OnAbandoned();  // the enumeration's own count: none of the tasks is given up before this
    return IKiwoTask<IKiwoTask<>>(std::move(whenAny));
}

void WhenAnyKiwoTask::Resolve() { throw util::InvalidOperationException("Impossible to resolve WhenAnyKiwoTask"); }

void WhenAnyKiwoTask::Reject(std::exception_ptr) {
    throw util::InvalidOperationException("Impossible to reject WhenAnyKiwoTask");
}

void WhenAnyKiwoTask::SetValue(IKiwoTask<>) {
    throw util::InvalidOperationException("Impossible to set value for WhenAnyKiwoTask");
}

void WhenAnyKiwoTask::HandleInnerTaskDone(const IKiwoTask<>& task) {
    // Qualified, because the public override throws.
    if (Status() == KiwoTaskStatus::Pending) KiwoTask<IKiwoTask<>>::SetValue(task);
}

void WhenAnyKiwoTask::HandleInnerTaskFailed(const std::exception_ptr& error) {
    if (Status() == KiwoTaskStatus::Pending) KiwoTask<void>::Reject(error);
}

}  // namespace tasks
