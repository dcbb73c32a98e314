#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "tasks/KiwoTaskStatus.h"
#include "tasks/TaskMemory.h"
#include "util/Errors.h"
#include "util/RefCounted.h"
#include "util/SmallFunction.h"

namespace tasks {

template <class T = void>
class KiwoTask;

namespace detail {

/// Handlers of one kind in registration order. The first handler is stored inline, so a task
/// with a single continuation allocates nothing for it; handlers are built in place.
template <class Handler>
class HandlerList {
public:
    template <class F>
    void Add(F&& handler) {
        if (!_first) {
            _first.Emplace(std::forward<F>(handler));
        } else {
            _rest.emplace_back(std::forward<F>(handler));
        }
    }

    template <class... Args>
    void Run(const Args&... args) {
        if (!_first) return;
        _first(args...);
        for (Handler& handler : _rest) handler(args...);
    }

    void Clear() noexcept {
        _first.Reset();
        if (!_rest.empty()) std::vector<Handler>().swap(_rest);
    }

private:
    Handler _first;
    std::vector<Handler> _rest;
};

[[noreturn]] void ThrowUnexpectedStatus(KiwoTaskStatus expected, KiwoTaskStatus actual);

/// Set while a task releases its handlers (see `HandlersAbandoned`).
extern thread_local constinit bool t_handlersAbandoned;

/// Whether the task whose handlers are being destroyed right now has completed (they ran, or
/// were not for its outcome) or let them go because it can never complete.
inline bool HandlersAbandoned() noexcept { return t_handlersAbandoned; }

/// Sets what `HandlersAbandoned` says while the handlers of one task are destroyed.
class HandlerRelease {
public:
    explicit HandlerRelease(bool abandoned) noexcept;
    ~HandlerRelease();
    HandlerRelease(const HandlerRelease&) = delete;
    HandlerRelease& operator=(const HandlerRelease&) = delete;

private:
    bool _previous;
};

/// The failure handler through which a library task (a join, a continuation, a flow) waits on
/// another task. Besides passing the failure on, it tells its owner when the awaited task lets
/// it go without completing: the owner can then not complete through that task either.
/// `Owner::OnFailed(error)` and `Owner::OnAbandoned()` must exist; only the handler stored in
/// the awaited task's list (built by moving) reports the abandonment.
template <class Owner>
class WaiterFailHandler {
public:
    explicit WaiterFailHandler(util::Ref<Owner> owner) noexcept : _owner(std::move(owner)) {}
    WaiterFailHandler(WaiterFailHandler&& other) noexcept : _owner(std::move(other._owner)), _stored(true) {}
    WaiterFailHandler& operator=(WaiterFailHandler&&) = delete;
    ~WaiterFailHandler() {
        if (_owner && _stored && HandlersAbandoned()) _owner->OnAbandoned();
    }

    void operator()(const std::exception_ptr& error) { _owner->OnFailed(error); }

private:
    util::Ref<Owner> _owner;
    bool _stored = false;
};

}  // namespace detail

/// A single-assignment result holder: starts `Pending`, ends `Resolved` or `Rejected` exactly once,
/// and runs its handlers at that moment, on the completing call's stack, in registration order.
///
/// This is the producer's view (it has the completion operations). Consumers see tasks through
/// `IKiwoTask`, which shares ownership.
template <>
class KiwoTask<void> : public util::RefCounted {
public:
    using DoneHandler = util::SmallFunction<void()>;
    using FailHandler = util::SmallFunction<void(const std::exception_ptr&)>;

    KiwoTask() noexcept {}  // user-provided: a new task is not zero-filled before construction
    /// A task destroyed while pending can never complete: its waiters learn so.
    ~KiwoTask() override;

    static void* operator new(std::size_t size) { return detail::TaskMemory::Allocate(size); }
    static void operator delete(void* memory, std::size_t size) noexcept { detail::TaskMemory::Free(memory, size); }

    KiwoTaskStatus Status() const noexcept { return _status; }

    /// The stored error when `Rejected`; empty otherwise.
    const std::exception_ptr& Error() const noexcept { return _errorInfo; }

    /// `Pending`: keeps the handler for `Resolve` (a task that can never complete lets it go at
    /// once, see `ReleaseWaiters`). `Resolved`: calls it now. `Rejected`: drops it.
    template <class F>
    KiwoTask& Done(F&& completeHandler) {
        if (util::IsEmptyCallable(completeHandler)) throw util::ArgumentNullException("completeHandler");
        if (_status == KiwoTaskStatus::Pending) {
            _doneAction.Add(std::forward<F>(completeHandler));
            if (_abandoned) ReleaseWaiters();
        } else if (_status == KiwoTaskStatus::Resolved) {
            completeHandler();
        }
        return *this;
    }

    /// `Pending`: keeps the handler for `Reject`. `Rejected`: calls it now with the stored error.
    /// `Resolved`: drops it.
    template <class F>
    KiwoTask& Fail(F&& errorHandler) {
        if (util::IsEmptyCallable(errorHandler)) throw util::ArgumentNullException("errorHandler");
        if (_status == KiwoTaskStatus::Pending) {
            _failAction.Add(std::forward<F>(errorHandler));
            if (_abandoned) ReleaseWaiters();
        } else if (_status == KiwoTaskStatus::Rejected) {
            const std::exception_ptr error = _errorInfo;
            errorHandler(error);
        }
        return *this;
    }

    /// Re-raises the stored error object when `Rejected`; does nothing otherwise.
    void ThrowIfError() const {
        if (_status == KiwoTaskStatus::Rejected) std::rethrow_exception(_errorInfo);
    }

    /// Rejects a pending task with a `TaskCanceledException`; does nothing otherwise.
    void TryCancel();

    /// Raises "Expect Task state: {0} but was: {1}" unless the status is `expectedStatus`.
    void ValidateStatus(KiwoTaskStatus expectedStatus) const {
        if (_status != expectedStatus) detail::ThrowUnexpectedStatus(expectedStatus, _status);
    }

    /// True while pending: lets a frame-stepped routine wait on the task.
    virtual bool keepWaiting() const { return _status == KiwoTaskStatus::Pending; }

    /// Rejects a pending task with an `ObjectDisposedException` "Reject Task with dispose".
    virtual void Dispose();

    /// Completes the task successfully and runs the success handlers.
    virtual void Resolve();

    /// Rejects with `TaskRejectedException` "Task rejected without reason submission".
    virtual void Reject();

    /// Rejects with `ex` (which must not be empty) and runs the failure handlers with it.
    virtual void Reject(std::exception_ptr ex);

protected:
    /// Lets go of the handlers without running them, for a pending task that nothing can complete
    /// any more (whatever would have completed it is gone): it no longer keeps its waiters alive,
    /// and the library's own waiters (joins, continuations, flows) that can now never complete
    /// either let go of theirs in turn. Handlers added later go the same way. The caller holds a
    /// reference to this task.
    void ReleaseWaiters() noexcept;

private:
    class CompletionScope;

    detail::HandlerList<DoneHandler> _doneAction;
    detail::HandlerList<FailHandler> _failAction;
    std::exception_ptr _errorInfo;
    KiwoTaskStatus _status = KiwoTaskStatus::Pending;
    bool _abandoned = false;  ///< pending for good: keeps no handlers
};

/// A task that carries a value of type `T` once resolved.
template <class T>
class KiwoTask : public KiwoTask<void> {
public:
    /// The value when `Resolved`; re-raises the stored error when `Rejected`.
    const T& Result() const {
        switch (Status()) {
            case KiwoTaskStatus::Resolved: return *_result;
            case KiwoTaskStatus::Rejected: ThrowIfError(); break;
            case KiwoTaskStatus::Pending:
                throw util::InvalidOperationException("Cannot get result in pending status");
        }
        throw util::InvalidOperationException("Unsupported State");
    }

    /// Resolves with the default value of `T`.
    void Resolve() override {
        if constexpr (std::is_default_constructible_v<T>) {
            SetValue(T{});
        } else {
            throw util::InvalidOperationException("This task can only be resolved with a value");
        }
    }

    /// Stores `value` and resolves. A task that is no longer pending keeps its first outcome.
    virtual void SetValue(T value) {
        ValidateStatus(KiwoTaskStatus::Pending);
        _result.emplace(std::move(value));
        KiwoTask<void>::Resolve();
    }

private:
    std::optional<T> _result;
};

}  // namespace tasks
