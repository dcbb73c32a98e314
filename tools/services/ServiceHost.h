#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/Service.h"

namespace httplib {
class Server;
}

namespace services {

/// The HTTP server of the local development services: listens on 127.0.0.1 only, on a given
/// port (0 picks a free one), with every added service's routes. Runs in a background thread
/// between `Start()` and `Stop()`, and can be started again after a stop. Thread-safe.
class ServiceHost {
public:
    /// The only address the host listens on.
    static constexpr const char* LoopbackAddress = "127.0.0.1";
    /// The largest request body the host reads; a longer one is skipped unread into memory and
    /// answered 413 before any service sees it. Services with smaller limits check their own.
    static constexpr std::size_t MaxRequestBodyBytes = 64u * 1024u * 1024u;

    /// A host for `port` (0 to 65535; 0 means any free port). Other values raise `UsageError`.
    explicit ServiceHost(int port = 0);
    /// Stops the host when it runs.
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    /// Adds a service; its routes are registered at the next start. A null service raises
    /// `UsageError`; adding while running raises `ServiceError`.
    void Add(std::shared_ptr<IService> service);
    /// The services added, in order.
    std::vector<std::shared_ptr<IService>> Services() const;

    /// Binds the port, registers the services and serves in a background thread; returns once
    /// the server accepts connections. A port that cannot be bound raises `ServiceError`, as does
    /// starting a host that runs already.
    void Start();
    /// Starts (see `Start()`) and blocks until another thread calls `Stop()`.
    void Run();
    /// Blocks until the host is not running (returns at once when it is not).
    void Wait();
    /// Ends waiting requests, closes the port and joins the server's threads. Does nothing when
    /// the host does not run; safe to call more than once.
    void Stop();

    /// Whether the host serves requests.
    bool IsRunning() const noexcept { return _running.load(); }
    /// The port asked for at construction (0 for any).
    int RequestedPort() const noexcept { return _requestedPort; }
    /// The port listened on while running, 0 otherwise.
    int Port() const noexcept { return _port.load(); }
    /// "http://127.0.0.1:<port>" while running.
    std::string BaseUrl() const;

private:
    int _requestedPort;
    std::atomic<int> _port{0};
    std::atomic<bool> _running{false};

    mutable std::mutex _lifecycleMutex;  // serializes Start, Stop and Add
    std::vector<std::shared_ptr<IService>> _services;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;

    std::mutex _stateMutex;
    std::condition_variable _stateChanged;
};

}  // namespace services
