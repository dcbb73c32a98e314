#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analytics/AnalyticsConfig.h"
#include "analytics/IAnalyticsBackend.h"
#include "analytics/IAnalyticsBatchBackend.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "http/IRequestResponseManager.h"

namespace analytics {

/// Sends events to the statistics server: each message is one POST of "text/plain" (no charset)
/// to the configured URL whose body is a compact JSON array of event objects. A status from 200
/// to 299 means delivered, and so does 0 when `ZeroCodeIsSuccess` is set; any other status fails
/// with `UnexpectedServerResponseException` ("Status: {name} {body}").
class KiwoAnalyticsBackend : public IAnalyticsBackend, public IAnalyticsBatchBackend {
public:
    using HttpManager = http::IRequestResponseManager<http::HttpRequest, http::HttpResponse>;

    /// One message of a batch: its UTF-8 bytes and the number of events in it.
    struct Message {
        std::vector<std::uint8_t> Data;
        std::int32_t Count = 0;
    };

    /// The messages of a sequence of events, built one at a time as they are asked for: each
    /// event is serialised only when the message that holds it is built. A message of two or
    /// more events never exceeds the maximum length; an event that alone would exceed it travels
    /// in a message of its own. The events must outlive the sequence.
    class MessageSequence {
    public:
        /// The room the message buffer starts with.
        static constexpr std::size_t InitialCapacity = 65536;

        MessageSequence(std::span<const AnalyticsEventPtr> events, std::int32_t maxBatchMessageLength);

        /// The next message; none after the last. Raises what serialisation raises (an absent
        /// event: `util::ArgumentNullException` naming "evt").
        std::optional<Message> Next();

    private:
        std::span<const AnalyticsEventPtr> _events;
        std::size_t _position = 0;
        std::size_t _max;
        std::string _message;
        std::string _event;
        bool _eventPending = false;
    };

    /// Raises `util::ArgumentNullException` naming "config" or "httpManager" when one is absent.
    KiwoAnalyticsBackend(std::shared_ptr<const AnalyticsConfig> config, std::shared_ptr<HttpManager> httpManager);

    /// Sends `iEvent` alone, as a one-element array, whatever its size. An absent event raises
    /// `util::ArgumentNullException` ("iEvent") at once; a serialisation error rejects the task.
    tasks::IKiwoTask<> RegisterEvent(AnalyticsEventPtr iEvent) override;

    /// Sends `events` in messages of at most `MaxBatchMessageLength` bytes, one after another.
    /// When a message fails, the result holds every event from the first of that message to the
    /// end (later messages are neither built nor sent) and the failure; an empty sequence sends
    /// nothing and succeeds. A serialisation error rejects the task instead.
    tasks::IKiwoTask<BatchSendResult> RegisterEvents(std::vector<AnalyticsEventPtr> events) override;

    /// The wire form of `evt`: one compact JSON object. An absent event, or a member name that
    /// comes twice, raises `util::ArgumentException` (naming "evt").
    static std::string SerializeEvent(const AnalyticsEventPtr& evt);

    /// The messages of `events` under this backend's maximum length; `events` must outlive it.
    MessageSequence CreateMessages(std::span<const AnalyticsEventPtr> events) const;

    /// POSTs `data`; the task resolves when the status says delivered and rejects with
    /// `UnexpectedServerResponseException` otherwise, or with the HTTP layer's error.
    tasks::IKiwoTask<> SendData(std::vector<std::uint8_t> data) const;

private:
    std::shared_ptr<const AnalyticsConfig> _config;
    std::shared_ptr<HttpManager> _httpManagerNew;
};

}  // namespace analytics
