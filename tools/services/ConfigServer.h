#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/ConfigService.h"
#include "services/ServiceHost.h"

namespace services {

/// The local configuration server on its own: a `ServiceHost` on 127.0.0.1 with a
/// `ConfigService` registered, for tests and tools that need nothing else.
class ConfigServer {
public:
    /// A server for `port` (0 for any free port) that serves `settings`; bad values raise
    /// `UsageError`. Nothing listens before `Start()` or `Run()`.
    explicit ConfigServer(ConfigSettings settings, int port = 0);
    /// Stops the server when it runs.
    ~ConfigServer();
    ConfigServer(const ConfigServer&) = delete;
    ConfigServer& operator=(const ConfigServer&) = delete;

    /// Starts serving in a background thread (see `ServiceHost::Start()`).
    void Start();
    /// Serves until another thread calls `Stop()`.
    void Run();
    /// Stops serving and frees the port; safe to call more than once.
    void Stop();
    /// Whether the server serves requests.
    bool IsRunning() const noexcept { return _host.IsRunning(); }
    /// The port listened on while running, 0 otherwise.
    int Port() const noexcept { return _host.Port(); }
    /// "http://127.0.0.1:<port>" while running.
    std::string BaseUrl() const { return _host.BaseUrl(); }

    /// Sets the answer mode.
    void SetMode(ConfigMode mode) { _service->SetMode(mode); }
    /// Sets the slow mode's delay; negative values raise `UsageError`.
    void SetDelay(std::chrono::milliseconds delay) { _service->SetDelay(delay); }
    /// Sets the file served.
    void SetConfigFile(std::filesystem::path file) { _service->SetConfigFile(std::move(file)); }
    /// Sets the known projects; an empty list raises `UsageError`.
    void SetProjects(std::vector<std::string> projects) { _service->SetProjects(std::move(projects)); }
    /// The configuration service itself.
    ConfigService& Service() noexcept { return *_service; }

private:
    std::shared_ptr<ConfigService> _service;
    ServiceHost _host;
};

}  // namespace services
