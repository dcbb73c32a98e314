#include "services/TestModes.h"

#include <fmt/format.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <memory>
#include <utility>

#include "services/ServiceErrors.h"

namespace services {

namespace {

/// The address text and port of `address` (IPv4 or IPv6), none for other families.
bool AddressOf(const sockaddr_storage& address, std::string& host, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
        port = ntohs(v6.sin6_port);
    } else {
        return false;
    }
    host = text;
    return true;
}

/// The open socket whose ends are the request's two addresses, -1 when there is none. The
/// server does not hand its socket to the handlers, so the process's descriptors are searched.
int FindSocket(const httplib::Request& request) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        int descriptor = -1;
        const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), descriptor);
        if (parsed != std::errc() || end != name.data() + name.size()) continue;
        sockaddr_storage peer{};
        sockaddr_storage local{};
        socklen_t peerSize = sizeof(peer);
        socklen_t localSize = sizeof(local);
        if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        std::string peerHost, localHost;
        int peerPort = 0, localPort = 0;
        if (!AddressOf(peer, peerHost, peerPort) || !AddressOf(local, localHost, localPort)) continue;
        if (peerPort == request.remote_port && localPort == request.local_port && peerHost == request.remote_addr &&
            localHost == request.local_addr) {
            return descriptor;
        }
    }
    return -1;
}

}  // namespace

void CheckDelay(std::chrono::milliseconds delay) {
    if (delay.count() < 0) throw UsageError(fmt::format("The delay must not be negative (got {} ms)", delay.count()));
}

void StoppableDelay::Wait(std::chrono::milliseconds delay) {
    std::unique_lock lock(_mutex);
    _wake.wait_for(lock, delay, [this] { return _stopping; });
}

void StoppableDelay::Started() {
    std::lock_guard lock(_mutex);
    _stopping = false;
}

void StoppableDelay::Stopping() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
}

void AnswerText(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain");
}

void AnswerCutShort(httplib::Response& response, std::string body, std::size_t sentBytes,
                    const std::string& contentType) {
    auto content = std::make_shared<std::string>(std::move(body));
    const std::size_t cut = std::min(sentBytes, content->size());
    response.status = 200;
    // The provider writes the part that is sent, then reports a failure: the library then closes
    // the connection instead of finishing the answer.
    response.set_content_provider(content->size(), contentType,
                                  [content, cut](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset < cut) sink.write(content->data() + offset, cut - offset);
                                      return false;
                                  });
}

bool CutConnection(const httplib::Request& request, httplib::Response& response) {
    const int socket = FindSocket(request);
    if (socket < 0) {
        AnswerCutShort(response, "{}", 0, "application/json");
        return false;
    }
    // The server still owns the descriptor and closes it; its answer then goes nowhere.
    ::shutdown(socket, SHUT_RDWR);
    response.status = 500;
    return true;
}

}  // namespace services
