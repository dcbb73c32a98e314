#pragma once

#include <exception>
#include <map>
#include <memory>

#include "http/IRequestResponseManager.h"
#include "http/MessageConnections.h"
#include "http/RequestManagementErrors.h"
#include "tasks/KiwoTaskCompletionSource.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace http {

/// Requests over a message connection whose answers come back tagged with the identifier of
/// their request: each request gets a fresh identifier, and the response carrying it resolves
/// that request's task. Responses to identifiers it does not wait for are ignored.
///
/// Destroying the manager stops listening to the connection and rejects the requests still
/// waiting with a task-cancelled error, since no answer can reach them any more.
template <class TId, class TRequest, class TResponse>
class IDRequestManager final : public IRequestResponseManager<TRequest, TResponse> {
public:
    using Connection = IRequestResponseConnection<TId, std::shared_ptr<TRequest>, std::shared_ptr<TResponse>>;
    using ResponseTask = tasks::IKiwoTask<std::shared_ptr<TResponse>>;

    /// Absent arguments raise `util::ArgumentNullException` ("connection", "idGenerator").
    IDRequestManager(std::shared_ptr<Connection> connection, std::shared_ptr<IRequestIdGenerator<TId>> idGenerator)
        : _state(std::make_shared<State>()) {
        if (!connection) throw util::ArgumentNullException("connection");
        if (!idGenerator) throw util::ArgumentNullException("idGenerator");
        _state->connection = std::move(connection);
        _state->idGenerator = std::move(idGenerator);
        std::weak_ptr<State> weak = _state;
        _responseSubscription = _state->connection->OnResponse().Subscribe(
            [weak](const typename Connection::EventArgs& args) { ResponseHandler(weak, args); });
    }

    ~IDRequestManager() override {
        _state->connection->OnResponse().Unsubscribe(_responseSubscription);
        auto waiting = std::move(_state->requestMap);
        _state->requestMap.clear();
        for (auto& [id, entry] : waiting) {
            entry.registration.Dispose();
            entry.source.CancelTask();
        }
    }

    IDRequestManager(const IDRequestManager&) = delete;
    IDRequestManager& operator=(const IDRequestManager&) = delete;

    /// Sends `request` under a new identifier. An absent request raises
    /// `util::ArgumentNullException` ("request"); a token already cancelled gives the shared
    /// cancelled task and sends nothing. An identifier still in use raises `IDDuplicationException`
    /// "_idGenerator generates same id twice" (the request holding it keeps waiting), as does an
    /// argument error of the connection's send; any error of the send leaves nothing waiting.
    ResponseTask RegisterRequest(std::shared_ptr<TRequest> request, tasks::CancellationToken token) override {
        if (!request) throw util::ArgumentNullException("request");
        if (token.IsCancellationRequested())
            return tasks::KiwoTasksUtilities::GetCanceledTask<std::shared_ptr<TResponse>>();

        auto& state = *_state;
        try {
            const TId id = state.idGenerator->GetId();
            const auto [position, added] = state.requestMap.try_emplace(id);
            if (!added) throw util::ArgumentException("An item with the same key has already been added.", "key");
            const auto source = position->second.source;
            try {
                state.connection->SendRequest(std::move(request), id);
            } catch (...) {
                state.requestMap.erase(id);
                throw;
            }
            if (token.CanBeCanceled()) {
                std::weak_ptr<State> weak = _state;
                auto registration = token.Register([weak, id] {
                    const auto owner = weak.lock();
                    if (!owner) return;
                    const auto found = owner->requestMap.find(id);
                    if (found == owner->requestMap.end()) return;
                    const auto cancelled = found->second.source;
                    owner->requestMap.erase(found);
                    cancelled.CancelTask();
                });
                const auto found = state.requestMap.find(id);
                if (found != state.requestMap.end()) {
                    found->second.registration = registration;
                } else {
                    registration.Dispose();  // answered during the send
                }
            }
            return source.ResultTask();
        } catch (const util::ArgumentException&) {
            throw IDDuplicationException("_idGenerator generates same id twice", std::current_exception());
        }
    }

    /// Rejects every waiting request with a `RequestCanceledException` (not a cancellation).
    void CancelAllRequests() override {
        const auto state = _state;  // a caller's handler may destroy the manager
        auto waiting = std::move(state->requestMap);
        state->requestMap.clear();
        for (auto& [id, entry] : waiting) {
            entry.registration.Dispose();
            entry.source.SetError(RequestCanceledException());
        }
    }

    /// Requests waiting for their response.
    std::size_t WaitingRequests() const noexcept { return _state->requestMap.size(); }

private:
    struct Waiting {
        tasks::KiwoTaskCompletionSource<std::shared_ptr<TResponse>> source;
        tasks::CancellationTokenRegistration registration;
    };
    struct State {
        std::shared_ptr<IRequestIdGenerator<TId>> idGenerator;
        std::shared_ptr<Connection> connection;
        std::map<TId, Waiting> requestMap;
    };

    static void ResponseHandler(const std::weak_ptr<State>& weak, const typename Connection::EventArgs& args) {
        const auto state = weak.lock();
        if (!state) return;
        const auto found = state->requestMap.find(args.id);
        if (found == state->requestMap.end()) return;
        auto entry = std::move(found->second);
        state->requestMap.erase(found);
        entry.registration.Dispose();
        entry.source.SetValue(args.data);
    }

    std::shared_ptr<State> _state;
    typename util::Event<typename Connection::EventArgs>::SubscriptionId _responseSubscription = 0;
};

}  // namespace http
