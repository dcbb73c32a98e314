#pragma once

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

#include "tasks/IKiwoTask.h"

namespace tasks {

/// What `co_await` on a task uses: a completed task does not suspend; a pending one registers the
/// flow's resume action as both its success and its failure handler; on resuming, the value is
/// returned or the stored error object re-raised.
template <class T = void>
class KiwoTaskAwaiter {
    using Object = std::conditional_t<std::is_void_v<T>, KiwoTask<>, KiwoTask<T>>;

public:
    explicit KiwoTaskAwaiter(IKiwoTask<T> task) : _task(std::move(task)), _object(_task.Get()) {
        if (!_object) throw util::NullReferenceException("Awaited task is null");
    }

    bool IsCompleted() const noexcept { return _object->Status() != KiwoTaskStatus::Pending; }

    /// Runs `continuation` once the task completes, whatever the outcome.
    template <class F>
    void OnCompleted(F continuation) {
        _object->Done(continuation);
        _object->Fail([continuation = std::move(continuation)](const std::exception_ptr&) mutable { continuation(); });
    }

    /// The value (typed) or nothing; re-raises the stored error of a rejected task.
    auto GetResult() const {
        if constexpr (std::is_void_v<T>) {
            _object->ThrowIfError();
        } else {
            return T(_object->Result());
        }
    }

    bool await_ready() const noexcept { return IsCompleted(); }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> flow) {
        static_assert(std::is_base_of_v<util::RefCounted, Promise>,
                      "tasks are awaited in flows returning IKiwoTask or FireAndForget");
        OnCompleted([state = util::Ref<Promise>(&flow.promise())] {
            std::coroutine_handle<Promise>::from_promise(*state).resume();
        });
        // While suspended, the flow does not own the awaited task: its producer does. A task that
        // nothing else holds can never complete, and dropping it frees the waiting flow too.
        // Nothing of this awaiter is touched after this line.
        IKiwoTask<T> released = std::move(_task);
    }

    auto await_resume() const { return GetResult(); }

private:
    IKiwoTask<T> _task;
    Object* _object;
};

/// Wraps a task in its awaiter.
template <class T>
KiwoTaskAwaiter<T> GetAwaiter(const IKiwoTask<T>& task) {
    return KiwoTaskAwaiter<T>(task);
}

template <class T>
KiwoTaskAwaiter<T> operator co_await(const IKiwoTask<T>& task) {
    return KiwoTaskAwaiter<T>(task);
}

template <class T>
KiwoTaskAwaiter<T> operator co_await(IKiwoTask<T>&& task) {
    return KiwoTaskAwaiter<T>(std::move(task));
}

}  // namespace tasks
