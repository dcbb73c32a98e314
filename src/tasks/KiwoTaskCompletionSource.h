#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "tasks/IKiwoTask.h"
#include "tasks/TaskErrors.h"

namespace tasks {

/// The producer's handle of a pending task: hands the task out and completes it with a value, an
/// error or a cancellation. Copies share the task. Completing twice raises
/// "Expect Task state: {0} but was: {1}" and the task keeps its first outcome.
template <class T = void>
class KiwoTaskCompletionSource;

namespace detail {
template <class Task>
class CompletionSourceBase {
public:
    /// Rejects the task with `ex` (which must not be empty).
    void SetError(std::exception_ptr ex) const {
        if (!ex) throw util::ArgumentNullException("ex");
        _controlledTask->Reject(std::move(ex));
    }

    template <class E>
        requires std::is_base_of_v<std::exception, E>
    void SetError(E error) const {
        SetError(std::make_exception_ptr(std::move(error)));
    }

    /// Rejects the task with `TaskRejectedException` "Task rejected without reason submission".
    void SetError() const { _controlledTask->Reject(); }

    /// Rejects the task with a `TaskCanceledException`; a completed task raises the status error.
    void CancelTask() const { _controlledTask->Reject(std::make_exception_ptr(TaskCanceledException())); }

protected:
    CompletionSourceBase() : _controlledTask(util::MakeRef<Task>()) {}
    util::Ref<Task> _controlledTask;
};
}  // namespace detail

template <>
class KiwoTaskCompletionSource<void> : public detail::CompletionSourceBase<KiwoTask<>> {
public:
    KiwoTaskCompletionSource() = default;

    IKiwoTask<> Task() const { return IKiwoTask<>(_controlledTask); }
    void Resolve() const { _controlledTask->Resolve(); }
};

template <class T>
class KiwoTaskCompletionSource : public detail::CompletionSourceBase<KiwoTask<T>> {
public:
    KiwoTaskCompletionSource() = default;

    IKiwoTask<T> ResultTask() const { return IKiwoTask<T>(this->_controlledTask); }
    void SetValue(T value) const { this->_controlledTask->SetValue(std::move(value)); }
};

}  // namespace tasks
