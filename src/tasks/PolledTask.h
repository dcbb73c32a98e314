#pragma once

#include <utility>

#include "engine/core/MainThread.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace tasks::detail {

/// A task that checks itself once per frame from the main-thread work queue until it completes,
/// and that a cancellation token can cancel. `Derived::Tick` decides; while it returns false the
/// task is checked again on the next drain. The queue entry is the task's only cost per frame.
///
/// A queue that goes away (or is cleared) with the task's check still in it leaves the task
/// pending for good: the task then lets go of its token registration, of what `Derived::Abandon`
/// drops and of its waiters, so that nothing is kept alive by a wait that can no longer end.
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

    /// What `Derived` lets go of when its checks stop for good; nothing by default.
    void Abandon() noexcept {}

private:
    /// The queue entry: runs the next check, or abandons the task when dropped without running.
    class Check {
    public:
        explicit Check(util::Ref<Derived> task) noexcept : _task(std::move(task)) {}
        Check(Check&&) noexcept = default;
        Check& operator=(Check&&) = delete;
        ~Check() {
            if (_task) _task->Orphan();
        }

        void operator()() { Poll(std::move(_task)); }

    private:
        util::Ref<Derived> _task;
    };

    static void Poll(util::Ref<Derived> task) {
        if (task->Status() != KiwoTaskStatus::Pending) return;  // cancelled: stop polling
        if (task->Tick()) return;
        engine::MainThread::Post(Check(std::move(task)));
    }

    void Orphan() noexcept {
        if (Status() != KiwoTaskStatus::Pending) return;
        _registration.Dispose();
        static_cast<Derived*>(this)->Abandon();
        ReleaseWaiters();
    }

    CancellationTokenRegistration _registration;
};

}  // namespace tasks::detail
