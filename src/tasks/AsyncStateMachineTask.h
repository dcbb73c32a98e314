#pragma once

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

#include "engine/core/MainThread.h"
#include "engine/core/NextFrame.h"
#include "tasks/IKiwoTask.h"

namespace tasks {

/// The value of an untyped flow's task: it carries nothing.
struct VoidResult {};

namespace detail {
template <class T>
using FlowValue = std::conditional_t<std::is_void_v<T>, VoidResult, T>;

template <class Flow, class T>
struct FlowReturn {
    template <class U = T>
    void return_value(U&& value) {
        static_cast<Flow*>(this)->Complete(FlowValue<T>(std::forward<U>(value)));
    }
};
template <class Flow>
struct FlowReturn<Flow, void> {
    void return_void() { static_cast<Flow*>(this)->Complete(VoidResult{}); }
};

/// The work-queue entry that resumes a suspended flow. Dropped without running (its queue was
/// cleared or went away), it abandons the flow instead.
template <class Promise>
class QueuedResume {
public:
    explicit QueuedResume(util::Ref<Promise> flow) noexcept : _flow(std::move(flow)) {}
    QueuedResume(QueuedResume&&) noexcept = default;
    QueuedResume& operator=(QueuedResume&&) = delete;
    ~QueuedResume() {
        if (_flow) AbandonFlow(*_flow);
    }

    void operator()() {
        const util::Ref<Promise> flow = std::move(_flow);
        std::coroutine_handle<Promise>::from_promise(*flow).resume();
    }

private:
    util::Ref<Promise> _flow;
};

/// `engine::NextFrame` inside a flow with a task: resumes from the next drain like it, and lets
/// the flow's task give up its waiters should the queue go away first.
struct FlowNextFrame {
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> flow) const {
        engine::MainThread::Post(QueuedResume<Promise>(util::Ref<Promise>(&flow.promise())));
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// The task of a coroutine flow, which also holds the flow's whole saved state: the coroutine
/// frame is this object's storage. So the task a caller gets back is the flow's one object,
/// whether or not the flow ever suspended, and the frame lives exactly as long as the task is
/// referenced (by the caller, or by whatever the flow waits on).
///
/// The flow starts at once and runs up to its first wait on something pending; waiting on a
/// completed task does not suspend; a pending task resumes the flow inside its own completion;
/// the awaited error object is re-raised at the `co_await`; an error leaving the body rejects the
/// flow's task and reaching its end resolves it.
///
/// Await a name, not an expression that makes temporaries: write
/// `const IKiwoTask<> wait = Delay(time, source.Token()); co_await wait;` rather than
/// `co_await Delay(time, source.Token());`. g++ 12 can destroy a temporary of an awaited
/// expression twice (seen with a capturing lambda passed as an argument), freeing what it holds
/// twice; every temporary with a destructor that does something (a callable, a token, a task, a
/// string) is made into a named local before the `co_await` for that reason.
template <class T>
class AsyncStateMachineTask final : public KiwoTask<detail::FlowValue<T>>,
                                    public detail::FlowReturn<AsyncStateMachineTask<T>, T> {
    using Value = detail::FlowValue<T>;
    using Handle = std::coroutine_handle<AsyncStateMachineTask>;

public:
    IKiwoTask<T> get_return_object() noexcept {
        if constexpr (std::is_void_v<T>) {
            return IKiwoTask<T>(static_cast<KiwoTask<>*>(this));
        } else {
            return IKiwoTask<T>(static_cast<KiwoTask<T>*>(this));
        }
    }

    std::suspend_never initial_suspend() const noexcept { return {}; }
    std::suspend_always final_suspend() const noexcept { return {}; }

    template <class Awaitable>
    Awaitable&& await_transform(Awaitable&& awaitable) const noexcept {
        return std::forward<Awaitable>(awaitable);
    }
    detail::FlowNextFrame await_transform(engine::NextFrame) const noexcept { return {}; }

    /// The flow will never be resumed (what was to resume it is gone): its task stays pending
    /// and lets go of its waiters, which breaks every cycle through them.
    void Abandon() noexcept { this->ReleaseWaiters(); }

    void unhandled_exception() {
        if (this->Status() == KiwoTaskStatus::Pending) {
            _completing = true;
            KiwoTask<void>::Reject(std::current_exception());
        } else if (_completing) {
            throw;  // a handler of this flow's task failed while the flow completed it
        }
        // Otherwise the task was ended from outside (disposed) before the flow failed: its
        // outcome is final and the late error has nowhere to go.
    }

    void Complete(Value value) {
        if (this->Status() != KiwoTaskStatus::Pending) return;  // ended from outside (disposed)
        _completing = true;
        KiwoTask<Value>::SetValue(std::move(value));
    }

    /// The flow's task completes only through the flow itself.
    void Resolve() override { throw util::InvalidOperationException("A flow's task completes only by its flow"); }
    void SetValue(Value) override {
        throw util::InvalidOperationException("A flow's task completes only by its flow");
    }

protected:
    void DestroySelf() noexcept override { Handle::from_promise(*this).destroy(); }

private:
    bool _completing = false;
};

/// A flow nobody waits for: `FireAndForget Run() { ... co_await ...; }`. An error escaping it goes to
/// the console log as an unhandled error. The flow lives while something it waits on refers to it.
class FireAndForget {
public:
    class promise_type final : public util::RefCounted {
    public:
        FireAndForget get_return_object() noexcept { return FireAndForget(this); }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_always final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept;

    protected:
        void DestroySelf() noexcept override {
            std::coroutine_handle<promise_type>::from_promise(*this).destroy();
        }
    };

private:
    explicit FireAndForget(promise_type* state) noexcept : _state(state) {}
    util::Ref<promise_type> _state;  // keeps the flow alive while the starting call runs
};

}  // namespace tasks
