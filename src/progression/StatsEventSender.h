#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/AnalyticsManager.h"
#include "analytics/ValidatedAnalyticsEvent.h"
#include "config/StaticConfigs.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "http/IRequestResponseManager.h"

namespace progression {

/// Sends the game's statistics events: adds "user_status" = "online", then hands each event to
/// an analytics manager of its own (project "ZuqOvandrel", the running platform's environment and
/// the application's version, the caller's common parameters), which posts it to the statistics
/// endpoint. A failed send is dropped without a trace and never retried.
///
/// The events are posted one at a time, in the order sent, so that they reach the server in that
/// order. Sending never holds up a frame and never holds more than `MaxInFlight` events that are
/// posted or waiting for their turn: while that many are under way a further event is dropped at
/// once (and counted). Requests of the sender's own connection end after `RequestTimeout`, so a
/// server that never answers frees its places. Destroying the sender cancels its sends under way
/// (and only its own on a shared connection). Main thread only.
class StatsEventSender {
public:
    using HttpManager = http::IRequestResponseManager<http::HttpRequest, http::HttpResponse>;
    /// A callback that adds parameters to every event after the required ones.
    using CommonParameter = analytics::CommonEventParametersCallback;

    /// The statistics project of the game ("ZuqOvandrel").
    static constexpr std::string_view Project = config::StaticConfigs::StatProjectId;
    /// The largest message of several events, in bytes.
    static constexpr std::int32_t MaxBatchMessageLength = 5242880;
    /// How many events may be posted or waiting for their turn at once.
    static constexpr std::size_t MaxInFlight = 8;
    /// The time limit of each request of the sender's own connection.
    static constexpr std::chrono::seconds RequestTimeout{30};

    /// What the sender did so far.
    struct Counters {
        /// Events handed to the manager.
        std::size_t Sent = 0;
        /// Sends that ended delivered.
        std::size_t Delivered = 0;
        /// Sends that failed (the event is dropped).
        std::size_t Failed = 0;
        /// Events dropped because `MaxInFlight` sends were under way.
        std::size_t Dropped = 0;
    };

    /// Posts to `AnalyticsConstants::StatsSendEndpointDev()` in development builds and to
    /// `StatsSendEndpointProd()` otherwise, over a connection of its own; writes
    /// "Init StatsEventSender" to the console.
    explicit StatsEventSender(std::vector<CommonParameter> commonEventParameters);
    /// Posts to `endpointUrl` through `httpManager` (which must not be absent).
    StatsEventSender(std::vector<CommonParameter> commonEventParameters, std::string endpointUrl,
                     std::shared_ptr<HttpManager> httpManager);
    /// Cancels the sends under way.
    ~StatsEventSender();
    StatsEventSender(const StatsEventSender&) = delete;
    StatsEventSender& operator=(const StatsEventSender&) = delete;

    /// Adds "user_status" and sends `analyticsEvent`; drops it when `MaxInFlight` sends are under
    /// way. A failure of the send is swallowed. An event that already has "user_status" raises the
    /// event's duplicate-parameter error and is not sent.
    void SendEvent(const std::shared_ptr<analytics::ValidatedAnalyticsEvent>& analyticsEvent);

    /// The URL the events go to.
    const std::string& EndpointUrl() const noexcept { return _endpointUrl; }
    /// Events posted or waiting for their turn.
    std::size_t InFlight() const noexcept { return _state->inFlight; }
    /// What the sender did so far.
    const Counters& Statistics() const noexcept { return _state->counters; }

private:
    /// What the handlers of a send update; shared so that a send ending after the sender is
    /// gone finds it still there.
    struct State {
        std::size_t inFlight = 0;
        Counters counters;
    };

    std::string _endpointUrl;
    std::shared_ptr<HttpManager> _httpManager;
    std::shared_ptr<analytics::AnalyticsManager> _analiticsManager;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace progression
