#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "services/LogService.h"
#include "services/ServiceHost.h"

namespace services {

/// The local remote log service on its own: a `ServiceHost` on 127.0.0.1 with a `LogService`
/// registered, for tests and tools that need nothing else.
class LogServer {
public:
    /// A server for `port` (0 for any free port) with `settings`; bad values raise `UsageError`,
    /// a store that cannot be opened `ServiceError`. Nothing listens before `Start()`.
    explicit LogServer(LogSettings settings, int port = 0);
    /// Stops the server when it runs.
    ~LogServer();
    LogServer(const LogServer&) = delete;
    LogServer& operator=(const LogServer&) = delete;

    /// Starts serving in a background thread (see `ServiceHost::Start()`).
    void Start() { _host.Start(); }
    /// Stops serving and frees the port; safe to call more than once.
    void Stop() { _host.Stop(); }
    /// Whether the server serves requests.
    bool IsRunning() const noexcept { return _host.IsRunning(); }
    /// The port listened on while running, 0 otherwise.
    int Port() const noexcept { return _host.Port(); }
    /// "http://127.0.0.1:<port>" while running.
    std::string BaseUrl() const { return _host.BaseUrl(); }
    /// "http://127.0.0.1:<port>/addlog" while running, the address the client posts to.
    std::string AddLogUrl() const { return BaseUrl() + LogService::AddPath; }

    /// Sets the answer mode.
    void SetMode(LogMode mode) { _service->SetMode(mode); }
    /// Sets the slow mode's delay; negative values raise `UsageError`.
    void SetDelay(std::chrono::milliseconds delay) { _service->SetDelay(delay); }
    /// The log service itself.
    LogService& Service() noexcept { return *_service; }

private:
    std::shared_ptr<LogService> _service;
    ServiceHost _host;
};

}  // namespace services
