#pragma once

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

#include "tasks/IKiwoTask.h"

namespace tasks {

namespace detail {

/// Tells a suspended flow that it will never be resumed; flows without a task to give up ignore it.
template <class Promise>
void AbandonFlow(Promise& flow) noexcept {
    if constexpr (requires { flow.Abandon(); }) flow.Abandon();
}

/// The failure handler through which a flow waits on a task: resumes the flow, or abandons it
/// when the task lets it go without completing (see `WaiterFailHandler`).
template <class Promise>
class FlowFailHandler {
public:
    explicit FlowFailHandler(util::Ref<Promise> flow) noexcept : _flow(std::move(flow)) {}
    FlowFailHandler(FlowFailHandler&& other) noexcept : _flow(std::move(other._flow)), _stored(true) {}
    FlowFailHandler& operator=(FlowFailHandler&&) = delete;
    ~FlowFailHandler() {
        if (_flow && _stored && HandlersAbandoned()) AbandonFlow(*_flow);
    }

    void operator()(const std::exception_ptr&) { std::coroutine_handle<Promise>::from_promise(*_flow).resume(); }

private:
    util::Ref<Promise> _flow;
    bool _stored = false;
};

}  // namespace detail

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
        util::Ref<Promise> state(&flow.promise());
        _object->Done([state] { std::coroutine_handle<Promise>::from_promise(*state).resume(); });
        _object->Fail(detail::FlowFailHandler<Promise>(std::move(state)));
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
