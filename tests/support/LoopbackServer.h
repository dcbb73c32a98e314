#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

/// An HTTP server for tests on a free loopback port, served on a thread of its own. Add the
/// handlers to `Server()`, then `Start`; `Stop` (or the destructor) ends it. A handler that waits
/// on its test must be released before `Stop`.
class LoopbackServer {
public:
    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() { Stop(); }

    /// The server, for its handlers and settings.
    httplib::Server& Server() noexcept { return _server; }

    /// Binds a free port on 127.0.0.1 and serves; false when it could not bind or is not
    /// serving within five seconds.
    bool Start() {
        _port = _server.bind_to_any_port("127.0.0.1");
        if (_port <= 0) return false;
        _thread = std::thread([this] { _server.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!_server.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return _server.is_running();
    }

    /// Stops serving and waits for the thread; nothing happens when it does not serve.
    void Stop() {
        if (!_thread.joinable()) return;
        _server.stop();
        _thread.join();
    }

    /// The port it serves on (0 before `Start`).
    int Port() const noexcept { return _port; }

    /// "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
};

}  // namespace testsupport
