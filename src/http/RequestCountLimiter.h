#pragma once

#include <cstdint>
#include <exception>
#include <list>
#include <memory>

#include "http/IRequestResponseManager.h"
#include "http/RequestManagementErrors.h"
#include "tasks/KiwoTaskCompletionSource.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace http {

/// A request the limiter holds back until a place is free: its caller already has the task of
/// `ResponseSource`.
template <class TRequest, class TResponse>
struct PendingRequest {
    bool Started = false;
    std::shared_ptr<TRequest> Request;
    tasks::CancellationToken Token;
    tasks::KiwoTaskCompletionSource<std::shared_ptr<TResponse>> ResponseSource;
    /// The cancellation of the queued entry; disposed once it leaves the queue.
    tasks::CancellationTokenRegistration Registration;
    /// Where it stands in the queue while `Queued`.
    typename std::list<std::shared_ptr<PendingRequest>>::iterator Position;
    bool Queued = false;
};

/// Caps the requests a connection runs at once: up to the maximum are forwarded at once, the
/// rest wait and start first-in first-out, one for each request that ends. A waiting request
/// cancelled through its token is rejected with a task-cancelled error and never starts.
///
/// The limiter may be destroyed while requests run: their ends then only complete the callers'
/// tasks. Destroying it rejects the requests still waiting with a task-cancelled error.
template <class TRequest, class TResponse>
class RequestCountLimiter final : public IRequestResponseManager<TRequest, TResponse> {
public:
    using Manager = IRequestResponseManager<TRequest, TResponse>;
    using ResponseTask = tasks::IKiwoTask<std::shared_ptr<TResponse>>;
    using Entry = PendingRequest<TRequest, TResponse>;

    /// An absent connection raises `util::ArgumentNullException` ("decoratedConnection"), a
    /// maximum of 0 `ArgumentOutOfRangeException` ("maxParallelRequests").
    RequestCountLimiter(std::uint32_t maxParallelRequests, std::shared_ptr<Manager> decoratedConnection)
        : _state(std::make_shared<State>(maxParallelRequests, std::move(decoratedConnection))) {
        if (!_state->decoratedConnection) throw util::ArgumentNullException("decoratedConnection");
        if (maxParallelRequests == 0)
            throw ArgumentOutOfRangeException("maxParallelRequests", "Must be more then zero");
    }

    ~RequestCountLimiter() override { CancelWaiting(*_state); }

    RequestCountLimiter(const RequestCountLimiter&) = delete;
    RequestCountLimiter& operator=(const RequestCountLimiter&) = delete;

    /// Forwards `request` when a place is free, otherwise queues it. An absent request raises
    /// `util::ArgumentNullException` ("request"); a token already cancelled gives the shared
    /// cancelled task and sends nothing. An error the decorated connection raises at once reaches
    /// the caller for a request forwarded at once, and the task of a request that waited.
    ResponseTask RegisterRequest(std::shared_ptr<TRequest> request, tasks::CancellationToken token) override {
        if (!request) throw util::ArgumentNullException("request");
        if (token.IsCancellationRequested())
            return tasks::KiwoTasksUtilities::GetCanceledTask<std::shared_ptr<TResponse>>();

        auto& state = *_state;
        if (state.currentRunningRequests < 0 ||
            static_cast<std::uint32_t>(state.currentRunningRequests) != state.maxParallelRequests) {
            ++state.currentRunningRequests;
            ResponseTask task;
            try {
                task = state.decoratedConnection->RegisterRequest(std::move(request), token);
            } catch (...) {
                --state.currentRunningRequests;  // it never ran: the place stays free
                throw;
            }
            std::weak_ptr<State> weak = _state;
            task.Done([weak](const std::shared_ptr<TResponse>&) { CompleteTask(weak); });
            task.Fail([weak](const std::exception_ptr&) { CompleteTask(weak); });
            return task;
        }

        auto entry = std::make_shared<Entry>();
        entry->Request = std::move(request);
        entry->Token = token;
        state.pendingRequests.push_front(entry);
        entry->Position = state.pendingRequests.begin();
        entry->Queued = true;
        auto result = entry->ResponseSource.ResultTask();
        if (token.CanBeCanceled()) {
            std::weak_ptr<State> weakState = _state;
            std::weak_ptr<Entry> weakEntry = entry;
            entry->Registration = token.Register([weakState, weakEntry] {
                const auto cancelled = weakEntry.lock();
                if (!cancelled || cancelled->Started || !cancelled->Queued) return;
                if (const auto owner = weakState.lock()) owner->pendingRequests.erase(cancelled->Position);
                cancelled->Queued = false;
                cancelled->ResponseSource.CancelTask();
            });
        }
        return result;
    }

    /// Rejects every waiting request with a task-cancelled error, then cancels the running ones
    /// through the decorated connection.
    void CancelAllRequests() override {
        const auto state = _state;  // a caller's handler may destroy the limiter
        CancelWaiting(*state);
        state->decoratedConnection->CancelAllRequests();
    }

    /// Requests forwarded and not yet ended.
    std::int32_t RunningRequests() const noexcept { return _state->currentRunningRequests; }
    /// Requests waiting for a place.
    std::size_t PendingRequests() const noexcept { return _state->pendingRequests.size(); }

private:
    struct State {
        State(std::uint32_t max, std::shared_ptr<Manager> connection)
            : maxParallelRequests(max), decoratedConnection(std::move(connection)) {}
        const std::uint32_t maxParallelRequests;
        const std::shared_ptr<Manager> decoratedConnection;
        std::int32_t currentRunningRequests = 0;
        std::list<std::shared_ptr<Entry>> pendingRequests;  ///< newest at the front
    };

    /// Empties the queue, then rejects what was in it with a task-cancelled error.
    static void CancelWaiting(State& state) {
        auto snapshot = std::move(state.pendingRequests);
        state.pendingRequests.clear();
        for (const auto& entry : snapshot) {
            entry->Queued = false;
            entry->Registration.Dispose();
        }
        for (const auto& entry : snapshot) entry->ResponseSource.CancelTask();
    }

    /// After every ended request: frees its place and, when the limit was reached, starts the
    /// oldest waiting request in it.
    static void CompleteTask(const std::weak_ptr<State>& weak) {
        const auto state = weak.lock();
        if (!state) return;
        const bool wasAtMaximum =
            state->currentRunningRequests >= 0 &&
            static_cast<std::uint32_t>(state->currentRunningRequests) == state->maxParallelRequests;
        --state->currentRunningRequests;
        if (!wasAtMaximum || state->currentRunningRequests < 0 || state->pendingRequests.empty()) return;

        const auto entry = state->pendingRequests.back();
        state->pendingRequests.pop_back();
        entry->Queued = false;
        entry->Started = true;
        entry->Registration.Dispose();
        ++state->currentRunningRequests;
        ResponseTask task;
        try {
            task = state->decoratedConnection->RegisterRequest(entry->Request, entry->Token);
        } catch (...) {
            // The caller has only the task: the error goes there, and the place goes to the next.
            entry->ResponseSource.SetError(std::current_exception());
            CompleteTask(weak);
            return;
        }
        task.Done([entry, weak](const std::shared_ptr<TResponse>& response) {
            entry->ResponseSource.SetValue(response);
            CompleteTask(weak);
        });
        task.Fail([entry, weak](const std::exception_ptr& error) {
            entry->ResponseSource.SetError(error);
            CompleteTask(weak);
        });
    }

    std::shared_ptr<State> _state;
};

}  // namespace http
