#pragma once

#include <utility>

#include "engine/core/MainThread.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace tasks::detail {

/// A task that checks itself once per frame from the main-thread work queue until it completes,
/// and that a cancellation token can cancel. `Derived::Tick` decides; while it returns false the
/// task is checked again on the next drain. The queue entry is the task's only cost per frame.
template <class Derived>
class PolledTask : public KiwoTask<> {
public:
    ~PolledTask() override { _registration.Dispose(); }

protected:
    /// Cancels the task when `token` is cancelled, then runs the first check at once.
    static IKiwoTask<> Start(util::Ref<Derived> task, const CancellationToken& token) {
        if (token.CanBeCanceled()) {
            Derived* raw = task.Get();
            // The registration refers to the task without owning it: the task removes it when it
            // completes or is destroyed, so it never outlives the task.
            task->_registration = token.Register([raw] { util::Ref<Derived>(raw)->TryCancel(); });
        }
        IKiwoTask<> result(task);
        Poll(std::move(task));
        return result;
    }

    /// Called by `Derived` when it completes, so the token no longer refers to it.
    void StopListening() { _registration.Dispose(); }

private:
    static void Poll(util::Ref<Derived> task) {
        if (task->Status() != KiwoTaskStatus::Pending) return;  // cancelled: stop polling
        if (task->Tick()) return;
        engine::MainThread::Post([task = std::move(task)]() mutable { Poll(std::move(task)); });
    }

    CancellationTokenRegistration _registration;
};

}  // namespace tasks::detail
