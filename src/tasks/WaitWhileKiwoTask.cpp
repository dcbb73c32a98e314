/*
 * Polls a condition until it returns false or throws, and completes the task accordingly.
 */
#include "tasks/WaitWhileKiwoTask.h"

#include "tasks/KiwoTasksUtilities.h"

namespace tasks {

IKiwoTask<> WaitWhileKiwoTask::Start(Condition condition, const CancellationToken& token) {
    if (!condition) throw util::ArgumentNullException("condition", "Condition is null");
    // With a token that is already cancelled, the condition is never called.
    if (token.IsCancellationRequested()) return KiwoTasksUtilities::CanceledTask();
    return PolledTask::Start(util::Ref<WaitWhileKiwoTask>(new WaitWhileKiwoTask(std::move(condition))), token);
}

bool WaitWhileKiwoTask::Tick() {
    bool keepWaiting = false;
    try {
        keepWaiting = _condition();
    } catch (...) {
        StopListening();
        _condition.Reset();
        Reject(std::current_exception());
        return true;
    }
    if (keepWaiting) return false;
    // The token registration and the condition's captures are released before the task completes.
    StopListening();
    _condition.Reset();
    Resolve();
    return true;
}

}  // namespace tasks
