/*
 * Serialises events into JSON arrays and posts them over HTTP. For a batch, MessageSequence packs
 * events into messages under the configured length and SendMessages posts them strictly one after
 * another, counting the confirmed events so that a failure can hand back the rest. A single event
 * skips the packing and reaches the same Post through SendData. Post turns the status code into a
 * completed or a rejected task.
 */
#include "analytics/KiwoAnalyticsBackend.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "analytics/AnalyticsExceptions.h"
#include "analytics/AnalyticsJsonWriter.h"
#include "http/HttpUtils.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace analytics {
namespace {

void AppendEvent(std::string& out, const AnalyticsEventPtr& evt) {
    if (!evt) throw util::ArgumentNullException("evt");
    AnalyticsJsonWriter::AppendEvent(out, evt->EventParameters());
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// This is a plain function, not a coroutine: the references are used only before it returns, and
// the continuation captures just a bool.
tasks::IKiwoTask<> Post(const std::shared_ptr<const AnalyticsConfig>& config,
                        const std::shared_ptr<KiwoAnalyticsBackend::HttpManager>& httpManager,
                        std::vector<std::uint8_t> data) {
    tasks::IKiwoTask<http::HttpResponsePtr> response;
    // Failures while building or registering the request become a rejected task, so callers meet
    // them in the same place as a bad status.
    try {
        auto request = std::make_shared<http::HttpRequest>(http::HttpMethod::Post(), config->EndpointUrl());
        request->Content.emplace(std::move(data), "text/plain");
        response = httpManager->RegisterRequest(std::move(request), tasks::CancellationToken{});
    } catch (...) {
        return tasks::KiwoTasksUtilities::GetTaskWithError(std::current_exception());
    }
    const bool zeroCodeIsSuccess = config->ZeroCodeIsSuccess();
    return response.Then([zeroCodeIsSuccess](const http::HttpResponsePtr& answer) -> tasks::IKiwoTask<> {
        // A null answer counts as status 0, so it succeeds only with zeroCodeIsSuccess. For
        // example, 204 completes the task and 302 rejects it.
        const int status = answer ? answer->StatusCode : 0;
        if ((status >= 200 && status <= 299) || (status == 0 && zeroCodeIsSuccess)) {
            return tasks::KiwoTasksUtilities::CompletedTask();
        }
        const std::string body = answer && answer->Content ? http::HttpUtils::ContentAsText(*answer->Content) : "";
        return tasks::KiwoTasksUtilities::GetTaskWithError(std::make_exception_ptr(UnexpectedServerResponseException(
            fmt::format("Status: {} {}", http::HttpUtils::StatusCodeName(status), body))));
    });
}

// The parameters are taken by value because the coroutine must own them across its suspensions;
// messages also holds a span over events, which must not change while the loop runs.
tasks::IKiwoTask<BatchSendResult> SendMessages(std::shared_ptr<const AnalyticsConfig> config,
                                               std::shared_ptr<KiwoAnalyticsBackend::HttpManager> httpManager,
                                               std::vector<AnalyticsEventPtr> events) {
    KiwoAnalyticsBackend::MessageSequence messages(events, config->MaxBatchMessageLength());
    // Index of the first event not yet confirmed, which equals the number of confirmed ones.
    std::size_t lastSentEvent = 0;
    while (true) {
        std::optional<KiwoAnalyticsBackend::Message> message = messages.Next();
        if (!message) break;
        const tasks::IKiwoTask<> sent = Post(config, httpManager, std::move(message->Data));
        std::exception_ptr failure;
        // Only the await is guarded: a failed send becomes a result, while an exception from
        // messages.Next() leaves the coroutine and rejects the task.
        try {
            co_await sent;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // With messages of 3, 2 and 4 events and a failure in the second, lastSentEvent is 3
            // and the last six events are returned.
            std::vector<AnalyticsEventPtr> failed(events.begin() + static_cast<std::ptrdiff_t>(lastSentEvent),
                                                  events.end());
            co_return BatchSendResult(std::move(failed), std::move(failure));
        }
        lastSentEvent += static_cast<std::size_t>(message->Count);
    }
    co_return BatchSendResult({}, nullptr);
}

}  // namespace

// A limit of zero or less becomes 1, which puts each event in a message of its own.
KiwoAnalyticsBackend::MessageSequence::MessageSequence(std::span<const AnalyticsEventPtr> events,
                                                       std::int32_t maxBatchMessageLength)
    : _events(events), _max(maxBatchMessageLength > 0 ? static_cast<std::size_t>(maxBatchMessageLength) : 1) {
    _message.reserve(InitialCapacity);
}

// An event has to be serialised before its size is known. One that does not fit stays in _event
// with _eventPending set, and the next call starts with it instead of serialising it again.
std::optional<KiwoAnalyticsBackend::Message> KiwoAnalyticsBackend::MessageSequence::Next() {
    if (!_eventPending && _position == _events.size()) return std::nullopt;
    _message.clear();
    _message += '[';
    std::size_t length = 1;  // "[" and, for each event, its bytes and the "," or "]" after it
    std::int32_t count = 0;
    while (_eventPending || _position < _events.size()) {
        if (!_eventPending) {
            _event.clear();
            // If this throws, _eventPending is still false and _position has not moved, so another
            // call would try the same event again.
            AppendEvent(_event, _events[_position]);
            _eventPending = true;
        }
        // With _max 20 and events of 8 bytes, length goes 1, 10, 19; a third would make 28, so the
        // message closes at 19 bytes. The count test lets an oversized first event through,
        // without which the sequence would never advance.
        if (count > 0 && length + _event.size() + 1 > _max) break;
        if (count > 0) _message += ',';
        _message += _event;
        length += _event.size() + 1;
        ++count;
        ++_position;
        _eventPending = false;
    }
    _message += ']';
    return Message{Bytes(_message), count};
}

KiwoAnalyticsBackend::KiwoAnalyticsBackend(std::shared_ptr<const AnalyticsConfig> config,
                                           std::shared_ptr<HttpManager> httpManager)
    : _config(std::move(config)), _httpManagerNew(std::move(httpManager)) {
    // The checks read the members because the parameters have already been moved from.
    if (!_config) throw util::ArgumentNullException("config");
    if (!_httpManagerNew) throw util::ArgumentNullException("httpManager");
}

std::string KiwoAnalyticsBackend::SerializeEvent(const AnalyticsEventPtr& evt) {
    std::string text;
    AppendEvent(text, evt);
    return text;
}

KiwoAnalyticsBackend::MessageSequence KiwoAnalyticsBackend::CreateMessages(
    std::span<const AnalyticsEventPtr> events) const {
    return MessageSequence(events, _config->MaxBatchMessageLength());
}

tasks::IKiwoTask<> KiwoAnalyticsBackend::RegisterEvent(AnalyticsEventPtr iEvent) {
    if (!iEvent) throw util::ArgumentNullException("iEvent");
    std::string text = "[";
    try {
        AppendEvent(text, iEvent);
    } catch (...) {
        // Only the absent event is refused at once; what the event holds fails its task.
        return tasks::KiwoTasksUtilities::GetTaskWithError(std::current_exception());
    }
    text += ']';
    return SendData(Bytes(text));
}

tasks::IKiwoTask<BatchSendResult> KiwoAnalyticsBackend::RegisterEvents(std::vector<AnalyticsEventPtr> events) {
    // The coroutine gets its own copies of both shared pointers, so a running batch does not
    // depend on this backend staying alive.
    return SendMessages(_config, _httpManagerNew, std::move(events));
}

tasks::IKiwoTask<> KiwoAnalyticsBackend::SendData(std::vector<std::uint8_t> data) const {
    return Post(_config, _httpManagerNew, std::move(data));
}

}  // namespace analytics
