#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "services/LogService.h"
#include "services/SingleServiceServer.h"

namespace services {

/// The local remote log service on its own: a `ServiceHost` on 127.0.0.1 with a `LogService`
/// registered, for tests and tools that need nothing else.
class LogServer : public SingleServiceServer<LogService> {
public:
    /// A server for `port` (0 for any free port) with `settings`; bad values raise `UsageError`,
    /// a store that cannot be opened `ServiceError`. Nothing listens before `Start()`.
    explicit LogServer(LogSettings settings, int port = 0) : SingleServiceServer(std::move(settings), port) {}

    /// "http://127.0.0.1:<port>/addlog" while running, the address the client posts to.
    std::string AddLogUrl() const { return BaseUrl() + LogService::AddPath; }

    /// Sets the answer mode.
    void SetMode(LogMode mode) { _service->SetMode(mode); }
    /// Sets the slow mode's delay; negative values raise `UsageError`.
    void SetDelay(std::chrono::milliseconds delay) { _service->SetDelay(delay); }
};

}  // namespace services
