#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>

#include "tasks/KiwoTask.h"
#include "util/RefCounted.h"

namespace tasks {

template <class T = void>
class IKiwoTask;
template <class T = void>
class ContinuationTaskFromKiwoTask;
template <class T>
class AsyncStateMachineTask;

namespace detail {
template <class R>
struct TaskHandleTraits : std::false_type {};
template <class T>
struct TaskHandleTraits<IKiwoTask<T>> : std::true_type {};
template <class R>
inline constexpr bool IsTaskHandle = TaskHandleTraits<std::remove_cvref_t<R>>::value;

[[noreturn]] void ThrowEmptyHandle();
}  // namespace detail

/// The consumer's view of a task, sharing its ownership: status, error, handlers and the
/// chaining operations. Copies refer to the same task; an empty handle refers to none ("no task").
///
/// A function returning `IKiwoTask<>` may be a coroutine: it runs at once up to its first
/// `co_await` of something pending and completes the returned task when it ends.
template <>
class IKiwoTask<void> {
public:
    using ValueType = void;
    using promise_type = AsyncStateMachineTask<void>;

    IKiwoTask() noexcept = default;
    IKiwoTask(std::nullptr_t) noexcept {}
    explicit IKiwoTask(KiwoTask<>* task) noexcept : _task(task) {}
    explicit IKiwoTask(util::Ref<KiwoTask<>> task) noexcept : _task(std::move(task)) {}

    KiwoTaskStatus Status() const { return Object().Status(); }
    /// The stored error when rejected; empty otherwise.
    std::exception_ptr Error() const { return Object().Error(); }

    /// Runs `completeHandler` on success (at once when already resolved).
    template <class F>
    IKiwoTask Done(F&& completeHandler) const {
        Object().Done(std::forward<F>(completeHandler));
        return *this;
    }

    /// Runs `errorHandler` with the error on failure (at once when already rejected).
    template <class F>
    IKiwoTask Fail(F&& errorHandler) const {
        Object().Fail(std::forward<F>(errorHandler));
        return *this;
    }

    /// After success, runs `onResolved` and waits for what it returns:
    /// nothing (the continuation resolves right after), an `IKiwoTask<>` or an `IKiwoTask<U>`
    /// (the continuation ends as that task ends, with its value). A failure skips the callback and
    /// rejects the continuation with the same error object.
    template <class F>
    auto Then(F&& onResolved) const;

    /// After failure, runs `onCatch` with the error. A handler returning a task takes over with
    /// that task; a handler returning nothing only observes, and the continuation ends exactly as
    /// this task ended. After success the continuation resolves without calling it.
    template <class F>
    IKiwoTask Catch(F&& onCatch) const;

    /// Re-raises the stored error object when rejected.
    void ThrowIfError() const { Object().ThrowIfError(); }

    /// Rejects a pending task with the dispose error.
    void Dispose() const { Object().Dispose(); }

    KiwoTask<>* Get() const noexcept { return _task.Get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(_task); }
    friend bool operator==(const IKiwoTask& a, const IKiwoTask& b) noexcept { return a.Get() == b.Get(); }

protected:
    KiwoTask<>& Object() const {
        if (!_task) detail::ThrowEmptyHandle();
        return *_task;
    }

    util::Ref<KiwoTask<>> _task;
};

/// The consumer's view of a task with a value of type `T`.
template <class T>
class IKiwoTask : public IKiwoTask<void> {
public:
    using ValueType = T;
    using promise_type = AsyncStateMachineTask<T>;

    IKiwoTask() noexcept = default;
    IKiwoTask(std::nullptr_t) noexcept {}
    explicit IKiwoTask(KiwoTask<T>* task) noexcept : IKiwoTask<void>(task) {}
    explicit IKiwoTask(util::Ref<KiwoTask<T>> task) noexcept : IKiwoTask<void>(std::move(task)) {}

    KiwoTask<T>* Get() const noexcept { return static_cast<KiwoTask<T>*>(_task.Get()); }

    /// The value when resolved; re-raises the stored error when rejected; "Cannot get result in
    /// pending status" while pending.
    const T& Result() const { return TypedObject().Result(); }

    /// `Fail`, keeping the typed handle.
    template <class F>
    IKiwoTask FailResult(F&& errorhandler) const {
        Object().Fail(std::forward<F>(errorhandler));
        return *this;
    }

    /// Runs `completeHandler` with the value (or with nothing) on success.
    template <class F>
    IKiwoTask Done(F&& completeHandler) const;

    /// After success, runs `onResolved` with the value (a callback taking nothing works as on an
    /// untyped task) and waits for the task it returns.
    template <class F>
    auto Then(F&& onResolved) const;

    /// After success, runs `onResolved` with the value and resolves with the same value.
    template <class F>
    IKiwoTask ThenResult(F&& onResolved) const;

    /// After failure, a handler returning `IKiwoTask<T>` takes over; after success the value passes
    /// through unchanged. Other handlers work as on an untyped task.
    template <class F>
    auto Catch(F&& onCatch) const;

    /// An observer of the failure; the continuation ends as this task ended, value included.
    template <class F>
    IKiwoTask CatchResult(F&& onCatch) const;

private:
    KiwoTask<T>& TypedObject() const { return static_cast<KiwoTask<T>&>(Object()); }
};

}  // namespace tasks

// The chaining operations need the continuation type, and flows need their awaiter and task
// type; all of them need the handles above, so they come after them.
#include "tasks/ContinuationTaskFromKiwoTask.h"
#include "tasks/KiwoTaskAwaiter.h"
#include "tasks/AsyncStateMachineTask.h"
