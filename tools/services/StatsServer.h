#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "services/SingleServiceServer.h"
#include "services/StatsService.h"

namespace services {

/// The local statistics service on its own: a `ServiceHost` on 127.0.0.1 with a `StatsService`
/// registered, for tests and tools that need nothing else.
class StatsServer : public SingleServiceServer<StatsService> {
public:
    /// A server for `port` (0 for any free port) with `settings`; bad values raise `UsageError`,
    /// a store that cannot be opened `ServiceError`. Nothing listens before `Start()`.
    explicit StatsServer(StatsSettings settings, int port = 0) : SingleServiceServer(std::move(settings), port) {}

    /// "http://127.0.0.1:<port>/event" while running, the address the client posts to.
    std::string EventUrl() const { return BaseUrl() + StatsService::EventPath; }

    /// Sets the answer mode.
    void SetMode(StatsMode mode) { _service->SetMode(mode); }
    /// Sets the status of the `Status` mode; one outside 300 to 599 raises `UsageError`.
    void SetFailureStatus(int status) { _service->SetFailureStatus(status); }
    /// Sets the slow mode's delay; negative values raise `UsageError`.
    void SetDelay(std::chrono::milliseconds delay) { _service->SetDelay(delay); }
};

}  // namespace services
