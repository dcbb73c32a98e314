#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/ConsoleLog.h"
#include "remotelog/IVantixManager.h"
#include "remotelog/LogEntry.h"
#include "remotelog/VantixHttpBackend.h"

namespace remotelog {

/// The game's remote log: forwards the error, warning and exception lines of the engine's
/// console log to the remote log service, with the user id as "uid" and the build, platform and
/// line type ("logtype") in the header; the first non-empty line of a message is its type.
///
/// Forwarding never holds up the frame that logs and never feeds on itself:
/// - a line is formatted and handed to the transport at once while fewer than `MaxInFlight`
///   sends are under way; otherwise it waits in a queue of at most `MaxQueued` entries and
///   `MaxQueuedBytes` bytes of text, and what does not fit is dropped (the newest first);
/// - a failed send is lost without a trace (nothing is logged, retried or stored);
/// - lines logged while the service itself is sending or taking a result, and lines that name
///   the service's URL (what the transport reports about its requests), are never forwarded.
/// Main thread only.
class VantixService {
public:
    using HttpManager = VantixHttpBackend::HttpManager;

    /// The remote-log project of the game.
    static constexpr std::string_view ProjectId = "ZuqOvandrel";
    /// The largest body sent, in bytes; longer ones are refused (and so dropped).
    static constexpr std::int32_t MaxLogSize = 2048000;
    /// How many sends may be under way at once.
    static constexpr std::size_t MaxInFlight = 4;
    /// How many entries may wait for a free send.
    static constexpr std::size_t MaxQueued = 256;
    /// How many bytes of text the waiting entries may hold together.
    static constexpr std::size_t MaxQueuedBytes = 4 * 1024 * 1024;

    /// What the service did so far.
    struct Counters {
        /// Entries handed to the transport.
        std::size_t Sent = 0;
        /// Sends the service accepted.
        std::size_t Delivered = 0;
        /// Sends that failed (dropped without a trace).
        std::size_t Failed = 0;
        /// Lines that found the queue full.
        std::size_t Dropped = 0;
    };

    /// Sends to `VantixConsts::DevelopmentEndpoint()` in development builds and to
    /// `VantixConsts::ProductionEndpoint()` otherwise, over a connection of its own, and
    /// subscribes to the console log.
    VantixService();
    /// Sends to `vantixURI` through `httpSender` (which must not be absent) and subscribes to the
    /// console log.
    VantixService(std::string vantixURI, std::shared_ptr<HttpManager> httpSender);
    /// Unsubscribes and cancels the sends under way.
    ~VantixService();
    VantixService(const VantixService&) = delete;
    VantixService& operator=(const VantixService&) = delete;

    /// The game's remote log manager.
    std::shared_ptr<IVantixManager> Vantix;

    /// The header pairs of every forwarded line, in order: "uid", "build", "platform", "logtype".
    const LogParameters& AdditionalArgs() const noexcept;
    /// The URL the service sends to.
    const std::string& VantixURI() const noexcept;
    /// What the service did so far.
    const Counters& Statistics() const noexcept;
    /// Sends under way.
    std::size_t InFlight() const noexcept;
    /// Entries waiting for a free send.
    std::size_t Queued() const noexcept;

    /// The name of a forwarded line type ("Error", "Warning", "Exception"); empty for the types
    /// that are not forwarded.
    static std::string_view ForwardedTypeName(engine::LogType type) noexcept;
    /// The first non-empty line of `condition` (lines end at line feeds and carriage returns);
    /// none when there is no such line.
    static std::optional<std::string> FirstLine(std::string_view condition);

private:
    struct Forwarder;

    std::shared_ptr<HttpManager> _httpSender;
    std::shared_ptr<Forwarder> _forwarder;
    engine::ConsoleLog::MessageEvent::SubscriptionId _subscription = 0;
};

}  // namespace remotelog
