/*
 * Turns console log messages into entries for the remote log and feeds them to the transport a few
 * at a time. A message passes the filters in `OnLogMessage` and joins the queue, and `Pump` sends
 * from the front; when a send ends, `Ended` frees its place and pumps again. The service owns the
 * forwarder, while the console subscription holds a plain pointer to it and the completion
 * handlers a weak one, so teardown has to unsubscribe before releasing it.
 */
#include "remotelog/VantixService.h"

#include "engine/core/ApplicationInfo.h"
#include "http/WebRequestConnection.h"
#include "remotelog/UserIdUtils.h"
#include "remotelog/VantixConfig.h"
#include "remotelog/VantixConsts.h"
#include "remotelog/VantixManager.h"
#include "util/Errors.h"

namespace remotelog {

/// The queue and the counters, shared with the completion handlers of the sends under way so
/// that a send ending after the service is gone finds nothing to touch.
struct VantixService::Forwarder : std::enable_shared_from_this<Forwarder> {
    std::shared_ptr<IVantixManager> vantix;
    std::string url;
    LogParameters additionalArgs;
    std::deque<LogEntry> queue;
    // Sum of `Body.size()` over the waiting entries; it must change together with `queue`, or the
    // byte limit drifts.
    std::size_t queuedBytes = 0;
    std::size_t inFlight = 0;
    Counters counters;
    /// Set while the service sends or takes a result: lines logged then are the transport's.
    bool busy = false;
    // Stops re-entry: a send that ends inside the loop calls `Ended`, whose `Pump` returns at
    // once, and the running loop picks up the freed place instead of recursing.
    bool pumping = false;

    void OnLogMessage(const std::string& condition, const std::string& trace, engine::LogType type) {
        const std::string_view typeName = ForwardedTypeName(type);
        if (typeName.empty() || busy) return;
        if (condition.find(url) != std::string::npos) return;
        // Index 3 is the "logtype" pair, so the order set in the constructor matters.
        additionalArgs[3].second = std::string(typeName);
        LogEntry entry(FirstLine(condition), condition + "\n" + trace, additionalArgs);
        // Checked before `Pump`, so the limits hold even when a send is free. With 4,194,000 bytes
        // waiting, a 304-byte body just fits the limit of 4,194,304 and a 305-byte one is dropped.
        if (queue.size() >= MaxQueued || queuedBytes + entry.Body.size() > MaxQueuedBytes) {
            ++counters.Dropped;
            return;
        }
        queuedBytes += entry.Body.size();
        queue.push_back(std::move(entry));
        Pump();
    }

    /// Hands waiting entries to the transport while sends are free.
    void Pump() {
        if (pumping) return;
        pumping = true;
        const bool wasBusy = busy;
        busy = true;
        while (inFlight < MaxInFlight && !queue.empty()) {
            LogEntry entry = std::move(queue.front());
            queue.pop_front();
            queuedBytes -= entry.Body.size();
            // Counted before `Send`, because `Ended` may run before this pass is over and would
            // wrap an unsigned zero.
            ++inFlight;
            ++counters.Sent;
            tasks::IKiwoTask<> sent;
            try {
                sent = vantix->Send(entry);
            } catch (...) {
                Ended(false);
                continue;
            }
            std::weak_ptr<Forwarder> self = weak_from_this();
            sent.Done([self] {
                    if (auto forwarder = self.lock()) forwarder->Ended(true);
                })
                .Fail([self](const std::exception_ptr&) {
                    if (auto forwarder = self.lock()) forwarder->Ended(false);
                });
        }
        busy = wasBusy;
        pumping = false;
    }

    // With 4 sends under way and 10 entries waiting, one ending lowers `inFlight` to 3 and `Pump`
    // sends the next, leaving 4 and 9.
    void Ended(bool delivered) {
        --inFlight;
        ++(delivered ? counters.Delivered : counters.Failed);
        Pump();
    }
};

namespace {

// Runs in the initialiser list, so an absent sender raises before anything is subscribed.
std::shared_ptr<VantixService::HttpManager> CheckedSender(std::shared_ptr<VantixService::HttpManager> sender) {
    if (!sender) throw util::ArgumentNullException("httpSender");
    return sender;
}

}  // namespace

VantixService::VantixService()
    : VantixService(engine::ApplicationInfo::IsDevelopmentBuild() ? VantixConsts::DevelopmentEndpoint()
                                                                  : VantixConsts::ProductionEndpoint(),
                    std::make_shared<http::WebRequestConnection>()) {}

VantixService::VantixService(std::string vantixURI, std::shared_ptr<HttpManager> httpSender)
    : _httpSender(CheckedSender(std::move(httpSender))), _forwarder(std::make_shared<Forwarder>()) {
    auto config = std::make_shared<const VantixConfig>(std::move(vantixURI), std::string(ProjectId), MaxLogSize, false,
                                                       true, std::nullopt);
    auto backend = std::make_shared<VantixHttpBackend>(config, _httpSender);
    Vantix = std::make_shared<VantixManager>(config, backend);
    _forwarder->vantix = Vantix;
    // Read back from the config because `vantixURI` was moved from above.
    _forwarder->url = config->VantixURI();
    _forwarder->additionalArgs = {{"uid", UserIdUtils::UserId()},
                                  {"build", std::string(engine::ApplicationInfo::Version())},
                                  {"platform", std::string(engine::ApplicationInfo::Platform())},
                                  {"logtype", ""}};
    // Subscribed last, once the fields `OnLogMessage` reads are filled in.
    _subscription = engine::ConsoleLog::MessageReceived().Subscribe(
        [forwarder = _forwarder.get()](const std::string& condition, const std::string& trace, engine::LogType type) {
            forwarder->OnLogMessage(condition, trace, type);
        });
}

VantixService::~VantixService() {
    engine::ConsoleLog::MessageReceived().Unsubscribe(_subscription);
    // The handlers of the sends under way see the forwarder gone before the cancellations reach
    // them.
    _forwarder.reset();
    // An exception leaving a destructor would end the program.
    try {
        _httpSender->CancelAllRequests();
    } catch (...) {
        // An already disposed connection has nothing under way.
    }
}

const LogParameters& VantixService::AdditionalArgs() const noexcept { return _forwarder->additionalArgs; }
const std::string& VantixService::VantixURI() const noexcept { return _forwarder->url; }
const VantixService::Counters& VantixService::Statistics() const noexcept { return _forwarder->counters; }
std::size_t VantixService::InFlight() const noexcept { return _forwarder->inFlight; }
std::size_t VantixService::Queued() const noexcept { return _forwarder->queue.size(); }

std::string_view VantixService::ForwardedTypeName(engine::LogType type) noexcept {
    switch (type) {
        case engine::LogType::Error: return "Error";
        case engine::LogType::Warning: return "Warning";
        case engine::LogType::Exception: return "Exception";
        case engine::LogType::Assert:
        case engine::LogType::Log: return {};
    }
    // Reached by values outside the enumeration, which are then filtered out like the unforwarded
    // types.
    return {};
}

std::optional<std::string> VantixService::FirstLine(std::string_view condition) {
    std::size_t start = 0;
    while (start < condition.size()) {
        // The minimum turns "not found" into the end of the text, so a last line without a break
        // counts. For "\r\nAb\nC", `start` moves 0, 1, 2, then `end` is 4 and "Ab" is returned.
        const std::size_t end = std::min(condition.find_first_of("\r\n", start), condition.size());
        if (end > start) return std::string(condition.substr(start, end - start));
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace remotelog
