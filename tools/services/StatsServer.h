#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "services/ServiceHost.h"
#include "services/StatsService.h"

namespace services {

/// The local statistics service on its own: a `ServiceHost` on 127.0.0.1 with a `StatsService`
/// registered, for tests and tools that need nothing else.
class StatsServer {
public:
    /// A server for `port` (0 for any free port) with `settings`; bad values raise `UsageError`,
    /// a store that cannot be opened `ServiceError`. Nothing listens before `Start()`.
    explicit StatsServer(StatsSettings settings, int port = 0);
    /// Stops the server when it runs.
    ~StatsServer();
    StatsServer(const StatsServer&) = delete;
    StatsServer& operator=(const StatsServer&) = delete;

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
    /// "http://127.0.0.1:<port>/event" while running, the address the client posts to.
    std::string EventUrl() const { return BaseUrl() + StatsService::EventPath; }

    /// Sets the answer mode.
    void SetMode(StatsMode mode) { _service->SetMode(mode); }
    /// Sets the status of the `Status` mode; one outside 300 to 599 raises `UsageError`.
    void SetFailureStatus(int status) { _service->SetFailureStatus(status); }
    /// Sets the slow mode's delay; negative values raise `UsageError`.
    void SetDelay(std::chrono::milliseconds delay) { _service->SetDelay(delay); }
    /// The statistics service itself.
    StatsService& Service() noexcept { return *_service; }

private:
    std::shared_ptr<StatsService> _service;
    ServiceHost _host;
};

}  // namespace services
