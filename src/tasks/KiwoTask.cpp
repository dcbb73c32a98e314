#include "tasks/KiwoTask.h"

#include <fmt/format.h>

#include <string>

#include "tasks/TaskErrors.h"

namespace tasks {

std::string_view ToString(KiwoTaskStatus status) noexcept {
    switch (status) {
        case KiwoTaskStatus::Pending: return "Pending";
        case KiwoTaskStatus::Rejected: return "Rejected";
        case KiwoTaskStatus::Resolved: return "Resolved";
    }
    return "Unknown";
}

namespace detail {

void ThrowUnexpectedStatus(KiwoTaskStatus expected, KiwoTaskStatus actual) {
    throw util::InvalidOperationException(
        fmt::format("Expect Task state: {0} but was: {1}", ToString(expected), ToString(actual)));
}

thread_local constinit bool t_handlersAbandoned = true;

HandlerRelease::HandlerRelease(bool abandoned) noexcept : _previous(t_handlersAbandoned) {
    t_handlersAbandoned = abandoned;
}

HandlerRelease::~HandlerRelease() { t_handlersAbandoned = _previous; }

}  // namespace detail

void KiwoTask<void>::TryCancel() {
    if (_status == KiwoTaskStatus::Pending) {
        KiwoTask<void>::Reject(std::make_exception_ptr(TaskCanceledException()));
    }
}

void KiwoTask<void>::Dispose() {
    if (_status == KiwoTaskStatus::Pending) {
        KiwoTask<void>::Reject(
            std::make_exception_ptr(util::ObjectDisposedException("Reject Task with dispose")));
    }
}

namespace {
// Out of line: completions nest as deep as chains of continuations go, so what only their last
// step needs stays out of their frames.
[[gnu::noinline]] void ClearCompleted(detail::HandlerList<KiwoTask<>::DoneHandler>& done,
                                      detail::HandlerList<KiwoTask<>::FailHandler>& fail) noexcept {
    const detail::HandlerRelease completed(false);
    done.Clear();
    fail.Clear();
}
}  // namespace

// Completion sets the status first, so handlers that register on this task meanwhile see the
// final status (and run at once or are dropped) instead of joining the lists being run. A shared
// task keeps itself alive while its handlers run, since one of them may drop the last other
// reference to it, and releases both lists afterwards, also when a handler fails.
class KiwoTask<void>::CompletionScope {
public:
    explicit CompletionScope(KiwoTask& task) noexcept
        : _task(task), _keepAlive(task.RefCount() > 0 ? &task : nullptr) {}
    ~CompletionScope() { ClearCompleted(_task._doneAction, _task._failAction); }
    CompletionScope(const CompletionScope&) = delete;
    CompletionScope& operator=(const CompletionScope&) = delete;

private:
    KiwoTask& _task;
    util::Ref<KiwoTask> _keepAlive;  // released after the lists are cleared
};

KiwoTask<void>::~KiwoTask() {
    if (_status == KiwoTaskStatus::Pending) ReleaseWaiters();
}

void KiwoTask<void>::ReleaseWaiters() noexcept {
    if (_status != KiwoTaskStatus::Pending) return;
    _abandoned = true;
    // Moved out first: the handlers' captures may add handlers to this task while they go.
    auto done = std::move(_doneAction);
    auto fail = std::move(_failAction);
    _doneAction.Clear();
    _failAction.Clear();
    const detail::HandlerRelease abandoned(true);
    done.Clear();
    fail.Clear();
}

void KiwoTask<void>::Resolve() {
    ValidateStatus(KiwoTaskStatus::Pending);
    _status = KiwoTaskStatus::Resolved;
    CompletionScope scope(*this);
    _doneAction.Run();
}

void KiwoTask<void>::Reject() {
    Reject(std::make_exception_ptr(TaskRejectedException("Task rejected without reason submission")));
}

void KiwoTask<void>::Reject(std::exception_ptr ex) {
    if (!ex) throw util::ArgumentNullException("ex");
    ValidateStatus(KiwoTaskStatus::Pending);
    _status = KiwoTaskStatus::Rejected;
    _errorInfo = std::move(ex);
    CompletionScope scope(*this);
    _failAction.Run(_errorInfo);
}

}  // namespace tasks
