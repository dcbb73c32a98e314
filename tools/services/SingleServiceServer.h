#pragma once

#include <memory>
#include <string>
#include <utility>

#include "services/ServiceHost.h"

namespace services {

/// One local service on its own: a `ServiceHost` on 127.0.0.1 with a `TService` registered, for
/// tests and tools that need nothing else. The servers of the single services derive from it
/// and add the settings their service can change while it runs.
template <class TService>
class SingleServiceServer {
public:
    /// A server for `port` (0 for any free port) whose service is built from `settings`; the
    /// service's constructor reports bad values. Nothing listens before `Start()` or `Run()`.
    template <class TSettings>
    explicit SingleServiceServer(TSettings settings, int port)
        : _service(std::make_shared<TService>(std::move(settings))), _host(port) {
        _host.Add(_service);
    }
    /// Stops the server when it runs.
    ~SingleServiceServer() { _host.Stop(); }
    SingleServiceServer(const SingleServiceServer&) = delete;
    SingleServiceServer& operator=(const SingleServiceServer&) = delete;

    /// Starts serving in a background thread (see `ServiceHost::Start()`).
    void Start() { _host.Start(); }
    /// Serves until another thread calls `Stop()`.
    void Run() { _host.Run(); }
    /// Stops serving and frees the port; safe to call more than once.
    void Stop() { _host.Stop(); }
    /// Whether the server serves requests.
    bool IsRunning() const noexcept { return _host.IsRunning(); }
    /// The port listened on while running, 0 otherwise.
    int Port() const noexcept { return _host.Port(); }
    /// "http://127.0.0.1:<port>" while running.
    std::string BaseUrl() const { return _host.BaseUrl(); }
    /// The service itself.
    TService& Service() noexcept { return *_service; }

protected:
    std::shared_ptr<TService> _service;

private:
    ServiceHost _host;
};

}  // namespace services
