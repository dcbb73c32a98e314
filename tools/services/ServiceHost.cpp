/*
 * Runs one HTTP server for all added services on the loopback address. A start registers the
 * routes, binds the port, launches the listening thread and only then publishes the server, port
 * and running flag; a stop undoes this in reverse. The lifecycle mutex covers whole starts and
 * stops, while a separate state mutex serves waiting threads, so a blocked wait does not hold up
 * the stop that ends it.
 */
#include "services/ServiceHost.h"

#include <fmt/format.h>
#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <utility>

#include "services/ServiceErrors.h"

namespace services {

ServiceHost::ServiceHost(int port) : _requestedPort(port) {
    if (port < 0 || port > 65535) throw UsageError(fmt::format("Port {} is out of range (0 to 65535)", port));
}

ServiceHost::~ServiceHost() {
    Stop();
}

void ServiceHost::Add(std::shared_ptr<IService> service) {
    if (!service) throw UsageError("A service to add is required");
    std::lock_guard lock(_lifecycleMutex);
    // A non-null server is what marks the host as started, here and in the start and stop paths.
    if (_server) throw ServiceError(fmt::format("Cannot add the service '{}' while the host runs", service->Name()));
    _services.push_back(std::move(service));
}

std::vector<std::shared_ptr<IService>> ServiceHost::Services() const {
    std::lock_guard lock(_lifecycleMutex);
    return _services;
}

void ServiceHost::Start() {
    std::lock_guard lock(_lifecycleMutex);
    if (_server) throw ServiceError("The service host runs already");

    auto server = std::make_unique<httplib::Server>();
    server->set_keep_alive_timeout(1);
    server->set_tcp_nodelay(true);
    server->set_payload_max_length(MaxRequestBodyBytes);
    // Address reuse only: the library's default also sets SO_REUSEPORT, which would let a second
    // server share a port that is in use instead of failing to bind it.
    server->set_socket_options([](socket_t socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    for (const auto& service : _services) service->Register(*server);

    // With 0 requested, the port found goes to _port and _requestedPort stays 0, so a restart
    // picks a free port again.
    int port = _requestedPort;
    if (port == 0) {
        port = server->bind_to_any_port(LoopbackAddress);
        if (port <= 0) throw ServiceError(fmt::format("Cannot bind any free port on {}", LoopbackAddress));
    } else if (!server->bind_to_port(LoopbackAddress, port)) {
        throw ServiceError(fmt::format("Cannot bind {}:{} (is it in use?)", LoopbackAddress, port));
    }

    httplib::Server* raw = server.get();
    // Shared ownership lets the thread set the flag even after the start call has returned and its
    // locals are gone.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([raw, finished] {
        raw->listen_after_bind();
        *finished = true;
    });
    // The server is running as soon as its accept loop begins; a loop that ends first failed.
    while (!raw->is_running() && !*finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!raw->is_running()) {
        thread.join();
        throw ServiceError(fmt::format("The server on {}:{} did not start", LoopbackAddress, port));
    }

    // Members are set only after success, so a failed start leaves the host stopped and able to
    // try again.
    _server = std::move(server);
    _thread = std::move(thread);
    _port = port;
    // The lifecycle mutex is still held and is not recursive: a service that calls back into Add,
    // Services or Stop from here would deadlock.
    for (const auto& service : _services) service->Started();
    {
        std::lock_guard state(_stateMutex);
        _running = true;
    }
    _stateChanged.notify_all();
}

void ServiceHost::Run() {
    Start();
    Wait();
}

void ServiceHost::Wait() {
    std::unique_lock state(_stateMutex);
    _stateChanged.wait(state, [this] { return !_running.load(); });
}

void ServiceHost::Stop() {
    std::lock_guard lock(_lifecycleMutex);
    if (!_server) return;
    // Services are told first so that delayed answers end early; otherwise the join below would
    // wait for them.
    for (const auto& service : _services) service->Stopping();
    _server->stop();
    if (_thread.joinable()) _thread.join();
    _server.reset();
    _port = 0;
    {
        // Changing the flag under the state mutex keeps a waiter from testing it, missing the
        // notification and then sleeping on.
        std::lock_guard state(_stateMutex);
        _running = false;
    }
    _stateChanged.notify_all();
}

std::string ServiceHost::BaseUrl() const {
    return fmt::format("http://{}:{}", LoopbackAddress, Port());
}

}  // namespace services
