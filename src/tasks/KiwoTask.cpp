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

// Completion sets the status first, then moves both handler lists out of the task, so handlers
// that register on this task meanwhile see the final status, and nothing of the task is touched
// after the first handler ran (a handler may drop the last reference to it).

void KiwoTask<void>::Resolve() {
    ValidateStatus(KiwoTaskStatus::Pending);
    _status = KiwoTaskStatus::Resolved;
    auto handlers = _doneAction.Take();
    { auto unused = _failAction.Take(); }
    handlers.Run();
}

void KiwoTask<void>::Reject() {
    Reject(std::make_exception_ptr(TaskRejectedException("Task rejected without reason submission")));
}

void KiwoTask<void>::Reject(std::exception_ptr ex) {
    if (!ex) throw util::ArgumentNullException("ex");
    ValidateStatus(KiwoTaskStatus::Pending);
    _status = KiwoTaskStatus::Rejected;
    _errorInfo = ex;
    auto handlers = _failAction.Take();
    { auto unused = _doneAction.Take(); }
    handlers.Run(ex);
}

}  // namespace tasks
