/*
 * Queues statistics events and posts them one by one over an HTTP manager that may be shared.
 * `SendEvent` checks the limit, counts the event and hands it to the analytics manager, whose
 * backend was built with the `SenderRequests` wrapper as its connection. The wrapper passes one
 * request at a time to the real manager and starts the next when that one ends. The outcome
 * travels back through the returned task to handlers that update the shared `State`, which frees a
 * place for another event.
 */
#include "progression/StatsEventSender.h"

#include <deque>
#include <exception>
#include <utility>

#include "analytics/AnalyticsConfig.h"
#include "analytics/AnalyticsConstants.h"
#include "analytics/KiwoAnalyticsBackend.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "http/HttpSettings.h"
#include "http/WebRequestConnection.h"
#include "tasks/KiwoTaskCompletionSource.h"
#include "util/Errors.h"

namespace progression {
namespace {

/// The requests of one sender on a manager that others may share, sent one at a time in the
/// order given, so that events reach the server in the order they were sent; the ones waiting
/// for their turn are held here. `CancelAllRequests` ends the sender's own requests and nobody
/// else's.
class SenderRequests final : public StatsEventSender::HttpManager, public std::enable_shared_from_this<SenderRequests> {
public:
    explicit SenderRequests(std::shared_ptr<StatsEventSender::HttpManager> inner) : _inner(std::move(inner)) {}

    tasks::IKiwoTask<http::HttpResponsePtr> RegisterRequest(http::HttpRequestPtr request,
                                                            tasks::CancellationToken token) override {
        // A request cancelled beforehand takes no turn in the queue; the inner manager decides how
        // its task ends.
        if (token.IsCancellationRequested()) return _inner->RegisterRequest(std::move(request), token);
        const tasks::KiwoTaskCompletionSource<http::HttpResponsePtr> response;
        // The queued copy and the local `response` complete the same task, so the caller gets its
        // result whenever the turn comes.
        _waiting.push_back({std::move(request), std::move(token), response});
        SendNext();
        return response.ResultTask();
    }

    void CancelAllRequests() override {
        // Those waiting for their turn first, so that the cancelled one in flight starts none.
        std::deque<Waiting> waiting = std::exchange(_waiting, {});
        for (const Waiting& request : waiting) request.response.CancelTask();
        // The fresh source is in place before the old one is cancelled, so requests registered
        // from now on do not start out cancelled.
        tasks::CancellationTokenSource cancelled = std::exchange(_source, {});
        cancelled.Cancel();
    }

private:
    struct Waiting {
        http::HttpRequestPtr request;
        tasks::CancellationToken token;
        tasks::KiwoTaskCompletionSource<http::HttpResponsePtr> response;
    };

    // Starts the oldest waiting request unless one is under way. With A, B and C registered in a
    // row, A goes out at once, and B leaves the queue only when A's handler calls `Finished`.
    void SendNext() {
        if (_sending || _waiting.empty()) return;
        Waiting next = std::move(_waiting.front());
        _waiting.pop_front();
        // Set before the call below, so that a request registered during that call waits instead
        // of going out alongside this one.
        _sending = true;
        tasks::IKiwoTask<http::HttpResponsePtr> task;
        try {
            // A request without a cancellable token of its own gets the one `CancelAllRequests`
            // cancels.
            task = _inner->RegisterRequest(next.request, next.token.CanBeCanceled() ? next.token : _source.Token());
        } catch (...) {
            // A throw means no handler will ever call `Finished`, so the turn is released here and
            // the queue moves on.
            _sending = false;
            next.response.SetError(std::current_exception());
            SendNext();
            return;
        }
        // The handlers hold the queue weakly but the response strongly: a late answer still
        // completes the caller's task without keeping the queue alive.
        const std::weak_ptr<SenderRequests> self = weak_from_this();
        const auto response = next.response;
        task.Done([self, response](const http::HttpResponsePtr& answer) {
            response.SetValue(answer);
            if (const auto alive = self.lock()) alive->Finished();
        });
        task.Fail([self, response](const std::exception_ptr& error) {
            response.SetError(error);
            if (const auto alive = self.lock()) alive->Finished();
        });
    }

    void Finished() {
        _sending = false;
        SendNext();
    }

    std::shared_ptr<StatsEventSender::HttpManager> _inner;
    tasks::CancellationTokenSource _source;
    std::deque<Waiting> _waiting;
    bool _sending = false;
};

std::string BuildEndpoint() {
    return std::string(engine::ApplicationInfo::IsDevelopmentBuild()
                           ? analytics::AnalyticsConstants::StatsSendEndpointDev()
                           : analytics::AnalyticsConstants::StatsSendEndpointProd());
}

}  // namespace

StatsEventSender::StatsEventSender(std::vector<CommonParameter> commonEventParameters)
    : StatsEventSender(std::move(commonEventParameters), BuildEndpoint(),
                       std::make_shared<http::WebRequestConnection>(http::HttpSettings(RequestTimeout))) {}

StatsEventSender::StatsEventSender(std::vector<CommonParameter> commonEventParameters, std::string endpointUrl,
                                   std::shared_ptr<HttpManager> httpManager)
    : _endpointUrl(std::move(endpointUrl)) {
    // Checked before wrapping, since the wrapper itself is never null and would hide a missing
    // manager until the first request.
    if (!httpManager) throw util::ArgumentNullException("httpManager");
    _httpManager = std::make_shared<SenderRequests>(std::move(httpManager));
    const auto config = std::make_shared<const analytics::AnalyticsConfig>(
        _endpointUrl, std::string(Project),
        std::string(analytics::AnalyticsConstants::GetEnvironmentByRuntimePlatform(
            analytics::AnalyticsConstants::CurrentRuntimePlatform())),
        std::string(engine::ApplicationInfo::Version()), false, MaxBatchMessageLength);
    auto backend = std::make_shared<analytics::KiwoAnalyticsBackend>(config, _httpManager);
    _analiticsManager = std::make_shared<analytics::AnalyticsManager>(config, backend);
    for (CommonParameter& parameter : commonEventParameters) {
        _analiticsManager->CommonEventParameters().push_back(std::move(parameter));
    }
    engine::ConsoleLog::Info("Init StatsEventSender");
}

StatsEventSender::~StatsEventSender() {
    // The sends under way end (cancelled) while the manager and its backend still exist; other
    // users of a shared connection keep theirs.
    _httpManager->CancelAllRequests();
}

void StatsEventSender::SendEvent(const std::shared_ptr<analytics::ValidatedAnalyticsEvent>& analyticsEvent) {
    if (!analyticsEvent) throw util::ArgumentNullException("analyticsEvent");
    if (_state->inFlight >= MaxInFlight) {
        ++_state->counters.Dropped;
        return;
    }
    // Comes before the counting, so an error raised here leaves the counters and the places in use
    // unchanged.
    analyticsEvent->AddStringParameter("user_status", "online", analytics::StringPostfixTypeLimit::Pd8);
    ++_state->counters.Sent;
    // The place is taken before the send starts, because a send that ends at once would otherwise
    // lower the unsigned count below zero. With 7 under way this event makes 8, and the next one
    // is dropped.
    ++_state->inFlight;
    const tasks::IKiwoTask<> sent = _analiticsManager->SendEvent(analyticsEvent);
    // The handlers capture the state, not the sender, so one that runs after the sender is gone
    // finds nothing to lock and does nothing.
    const std::weak_ptr<State> state = _state;
    sent.Done([state] {
        if (const auto alive = state.lock()) {
            --alive->inFlight;
            ++alive->counters.Delivered;
        }
    });
    sent.Fail([state](const std::exception_ptr&) {
        if (const auto alive = state.lock()) {
            --alive->inFlight;
            ++alive->counters.Failed;
        }
    });
}

}  // namespace progression
