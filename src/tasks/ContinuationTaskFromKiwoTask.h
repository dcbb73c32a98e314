#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "tasks/IKiwoTask.h"
#include "tasks/KiwoTask.h"
#include "util/Errors.h"
#include "util/RefCounted.h"
#include "util/SmallFunction.h"

namespace tasks {

/// Progress of a continuation's two-stage wait.
enum class ContinuationTaskState : std::int32_t {
    WaitFirstComplete = 0,   ///< waiting for the antecedent
    WaitSecondComplete = 1,  ///< waiting for the task the callback returned
    Completed = 2,
};

namespace detail {

[[noreturn]] void ThrowNotWaiting(KiwoTaskStatus status);
std::exception_ptr NullTaskError();

/// The two-stage wait behind `Then` and `Catch`. Stage one waits for the antecedent; on the
/// outcome the continuation reacts to (success for `Then`, failure for `Catch`) it calls the
/// callback and stage two waits for the task the callback returned. Every other outcome
/// completes the continuation as the awaited task completed.
template <class T>
class ContinuationBase : public KiwoTask<T> {
public:
    using NextAction = util::SmallFunction<IKiwoTask<T>()>;

    /// True for `Catch` continuations, false for `Then` continuations.
    const bool FromCatch;

protected:
    template <class F>
    ContinuationBase(F&& nextAction, bool fromCatch)
        : FromCatch(fromCatch), _nextActionDelegate(std::forward<F>(nextAction)) {}

    /// Waits for `task`; an already completed task is handled before this returns.
    void Subscribe(KiwoTask<>& task) {
        util::Ref<ContinuationBase> self(this);
        task.Done([self, &task] { self->HandleTaskCompleted(task); });
        task.Fail(WaiterFailHandler<ContinuationBase>(std::move(self)));
    }

    void DisposeContinuation() {
        if (this->Status() != KiwoTaskStatus::Pending) return;
        _state = ContinuationTaskState::Completed;
        KiwoTask<void>::Dispose();
    }

private:
    friend class WaiterFailHandler<ContinuationBase>;

    void OnFailed(const std::exception_ptr& error) { HandleTaskFailed(error); }

    /// The awaited task can never complete, so neither can this continuation.
    void OnAbandoned() noexcept {
        if (this->Status() != KiwoTaskStatus::Pending) return;
        _nextActionDelegate.Reset();
        this->ReleaseWaiters();
    }

    void HandleTaskCompleted(KiwoTask<>& completed) {
        CheckWaitingState();
        if (_state == ContinuationTaskState::WaitFirstComplete && !FromCatch) {
            CompleteWithSecond(InitNextTask());
            return;
        }
        _state = ContinuationTaskState::Completed;
        _nextActionDelegate.Reset();
        ResolveInternal(completed);
    }

    void HandleTaskFailed(const std::exception_ptr& error) {
        CheckWaitingState();
        if (_state == ContinuationTaskState::WaitFirstComplete && FromCatch) {
            CompleteWithSecond(InitNextTask());
            return;
        }
        _state = ContinuationTaskState::Completed;
        _nextActionDelegate.Reset();
        RejectInternal(error);
    }

    /// Calls the callback. Subscribes to the task it returned and returns nothing, or returns
    /// that task when it is already complete: the caller then completes the continuation after
    /// this frame is gone, which keeps long chains of completed steps shallow on the stack.
    IKiwoTask<T> InitNextTask() {
        try {
            IKiwoTask<T> second = CallNextAction();
            if (!second) {
                _state = ContinuationTaskState::Completed;
                RejectInternal(NullTaskError());
                return {};
            }
            _state = ContinuationTaskState::WaitSecondComplete;
            if (second.Status() != KiwoTaskStatus::Pending) return second;
            Subscribe(*second.Get());
        } catch (...) {
            // An error from the continuation's own handlers after it completed belongs to the caller.
            if (this->Status() != KiwoTaskStatus::Pending) throw;
            _state = ContinuationTaskState::Completed;
            RejectInternal(std::current_exception());
        }
        return {};
    }

    /// The callback runs once; releasing it right after, even when it fails, breaks cycles
    /// through its captures.
    IKiwoTask<T> CallNextAction() {
        struct ReleaseAfterCall {
            NextAction& action;
            ~ReleaseAfterCall() { action.Reset(); }
        } release{_nextActionDelegate};
        return _nextActionDelegate();
    }

    void CompleteWithSecond(const IKiwoTask<T>& second) {
        if (!second) return;
        _state = ContinuationTaskState::Completed;
        if (second.Status() == KiwoTaskStatus::Resolved) {
            ResolveInternal(*second.Get());
        } else {
            RejectInternal(second.Get()->Error());
        }
    }

    // Stage two resolves with the second task's value; a catch whose antecedent succeeded passes
    // the antecedent's value through. Both are tasks of type T.
    void ResolveInternal(KiwoTask<>& completed) {
        if constexpr (std::is_void_v<T>) {
            KiwoTask<void>::Resolve();
        } else {
            KiwoTask<T>::SetValue(static_cast<KiwoTask<T>&>(completed).Result());
        }
    }

    void RejectInternal(const std::exception_ptr& error) { KiwoTask<void>::Reject(error); }

    void CheckWaitingState() const {
        if (_state == ContinuationTaskState::Completed) ThrowNotWaiting(this->Status());
    }

    NextAction _nextActionDelegate;
    ContinuationTaskState _state = ContinuationTaskState::WaitFirstComplete;
};

}  // namespace detail

/// The continuation that `Then` and `Catch` return for a task with a value of type `T`.
/// It completes only through its own wait: `Resolve` and `SetValue` always fail.
template <class T>
class ContinuationTaskFromKiwoTask final : public detail::ContinuationBase<T> {
    using Base = detail::ContinuationBase<T>;

public:
    using typename Base::NextAction;

    /// A `Then` continuation over an antecedent of any type; the callback returns `IKiwoTask<T>`.
    template <class F>
    static IKiwoTask<T> Create(const IKiwoTask<>& currentTask, F&& continuationTaskCallback) {
        return Start(currentTask, std::forward<F>(continuationTaskCallback), false);
    }

    /// A continuation over an antecedent of the same type; with `fromCatch` the antecedent's value
    /// passes through on success.
    template <class F>
    static IKiwoTask<T> Create(const IKiwoTask<T>& currentTask, F&& continuationTaskCallback, bool fromCatch) {
        return Start(currentTask, std::forward<F>(continuationTaskCallback), fromCatch);
    }

    void Dispose() override { this->DisposeContinuation(); }
    void Resolve() override { throw util::InvalidOperationException("Impossible to resolve continuation task"); }
    void SetValue(T) override {
        throw util::InvalidOperationException("Impossible to set value for continuation task");
    }

private:
    template <class F>
    ContinuationTaskFromKiwoTask(F&& next, bool fromCatch) : Base(std::forward<F>(next), fromCatch) {}

    template <class F>
    static IKiwoTask<T> Start(const IKiwoTask<>& currentTask, F&& callback, bool fromCatch) {
        if (!currentTask) throw util::ArgumentNullException("currentTask");
        if (util::IsEmptyCallable(callback)) throw util::ArgumentNullException("continuationTaskCallback");
        IKiwoTask<T> continuation(new ContinuationTaskFromKiwoTask(std::forward<F>(callback), fromCatch));
        static_cast<ContinuationTaskFromKiwoTask*>(continuation.Get())->Subscribe(*currentTask.Get());
        return continuation;
    }
};

/// The untyped continuation that `Then` and `Catch` return.
template <>
class ContinuationTaskFromKiwoTask<void> final : public detail::ContinuationBase<void> {
    using Base = detail::ContinuationBase<void>;

public:
    using Base::NextAction;

    /// A continuation over any antecedent; the callback returns `IKiwoTask<>`.
    template <class F>
    static IKiwoTask<> Create(const IKiwoTask<>& currentKiwoTask, F&& nextAction, bool fromCatch) {
        if (!currentKiwoTask) throw util::ArgumentNullException("currentKiwoTask");
        if (util::IsEmptyCallable(nextAction)) throw util::ArgumentNullException("nextAction");
        IKiwoTask<> continuation(new ContinuationTaskFromKiwoTask(std::forward<F>(nextAction), fromCatch));
        static_cast<ContinuationTaskFromKiwoTask*>(continuation.Get())->Subscribe(*currentKiwoTask.Get());
        return continuation;
    }

    void Dispose() override { DisposeContinuation(); }
    void Resolve() override { throw util::InvalidOperationException("Impossible to resolve continuation task"); }

private:
    template <class F>
    ContinuationTaskFromKiwoTask(F&& next, bool fromCatch) : Base(std::forward<F>(next), fromCatch) {}
};

// ---------------------------------------------------------------------------------------------
// Chaining operations of the handles
// ---------------------------------------------------------------------------------------------

namespace detail {
template <class F>
void RequireCallback(const F& callback, const char* paramName) {
    if (util::IsEmptyCallable(callback)) throw util::ArgumentNullException(paramName);
}
}  // namespace detail

template <class F>
auto IKiwoTask<void>::Then(F&& onResolved) const {
    detail::RequireCallback(onResolved, "onResolved");
    KiwoTask<>* self = &Object();
    using R = std::remove_cvref_t<std::invoke_result_t<std::decay_t<F>&>>;
    if constexpr (std::is_void_v<R>) {
        return ContinuationTaskFromKiwoTask<void>::Create(
            *this,
            [action = std::forward<F>(onResolved), self]() mutable {
                action();
                return IKiwoTask<>(self);
            },
            false);
    } else {
        static_assert(detail::IsTaskHandle<R>, "a Then callback returns nothing or a task");
        using U = typename R::ValueType;
        if constexpr (std::is_void_v<U>) {
            return ContinuationTaskFromKiwoTask<void>::Create(*this, std::forward<F>(onResolved), false);
        } else {
            return ContinuationTaskFromKiwoTask<U>::Create(*this, std::forward<F>(onResolved));
        }
    }
}

template <class F>
IKiwoTask<> IKiwoTask<void>::Catch(F&& onCatch) const {
    detail::RequireCallback(onCatch, "onCatch");
    KiwoTask<>* self = &Object();
    using R = std::remove_cvref_t<std::invoke_result_t<std::decay_t<F>&, const std::exception_ptr&>>;
    if constexpr (std::is_void_v<R>) {
        return ContinuationTaskFromKiwoTask<void>::Create(
            *this,
            [observer = std::forward<F>(onCatch), self]() mutable {
                observer(self->Error());
                return IKiwoTask<>(self);
            },
            true);
    } else {
        static_assert(detail::IsTaskHandle<R>, "a Catch callback returns nothing or a task");
        return ContinuationTaskFromKiwoTask<void>::Create(
            *this,
            [handler = std::forward<F>(onCatch), self]() mutable -> IKiwoTask<> {
                return handler(self->Error());
            },
            true);
    }
}

template <class T>
template <class F>
IKiwoTask<T> IKiwoTask<T>::Done(F&& completeHandler) const {
    if constexpr (std::is_invocable_v<std::decay_t<F>&, const T&>) {
        detail::RequireCallback(completeHandler, "completeHandler");
        KiwoTask<T>* self = &TypedObject();
        Object().Done([handler = std::forward<F>(completeHandler), self]() mutable { handler(self->Result()); });
    } else {
        Object().Done(std::forward<F>(completeHandler));
    }
    return *this;
}

template <class T>
template <class F>
auto IKiwoTask<T>::Then(F&& onResolved) const {
    if constexpr (std::is_invocable_v<std::decay_t<F>&, const T&>) {
        detail::RequireCallback(onResolved, "onResolved");
        KiwoTask<T>* self = &TypedObject();
        using R = std::remove_cvref_t<std::invoke_result_t<std::decay_t<F>&, const T&>>;
        static_assert(detail::IsTaskHandle<R>,
                      "a Then callback taking the value returns a task; use ThenResult for an action");
        using U = typename R::ValueType;
        auto next = [callback = std::forward<F>(onResolved), self]() mutable -> IKiwoTask<U> {
            return callback(self->Result());
        };
        if constexpr (std::is_void_v<U>) {
            return ContinuationTaskFromKiwoTask<void>::Create(*this, std::move(next), false);
        } else {
            return ContinuationTaskFromKiwoTask<U>::Create(*this, std::move(next));
        }
    } else {
        return IKiwoTask<void>::Then(std::forward<F>(onResolved));
    }
}

template <class T>
template <class F>
IKiwoTask<T> IKiwoTask<T>::ThenResult(F&& onResolved) const {
    detail::RequireCallback(onResolved, "onResolved");
    KiwoTask<T>* self = &TypedObject();
    return ContinuationTaskFromKiwoTask<T>::Create(
        static_cast<const IKiwoTask<>&>(*this), [action = std::forward<F>(onResolved), self]() mutable {
            action(self->Result());
            return IKiwoTask<T>(self);
        });
}

template <class T>
template <class F>
auto IKiwoTask<T>::Catch(F&& onCatch) const {
    using Handler = std::decay_t<F>&;
    if constexpr (std::is_invocable_v<Handler, const std::exception_ptr&> &&
                  std::is_same_v<std::remove_cvref_t<std::invoke_result_t<Handler, const std::exception_ptr&>>,
                                 IKiwoTask<T>>) {
        detail::RequireCallback(onCatch, "onCatch");
        KiwoTask<T>* self = &TypedObject();
        return ContinuationTaskFromKiwoTask<T>::Create(
            *this,
            [handler = std::forward<F>(onCatch), self]() mutable -> IKiwoTask<T> {
                return handler(self->Error());
            },
            true);
    } else {
        return IKiwoTask<void>::Catch(std::forward<F>(onCatch));
    }
}

template <class T>
template <class F>
IKiwoTask<T> IKiwoTask<T>::CatchResult(F&& onCatch) const {
    detail::RequireCallback(onCatch, "onCatch");
    KiwoTask<T>* self = &TypedObject();
    return ContinuationTaskFromKiwoTask<T>::Create(
        *this,
        [observer = std::forward<F>(onCatch), self]() mutable {
            observer(self->Error());
            return IKiwoTask<T>(self);
        },
        true);
}

}  // namespace tasks
