#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

/// A port on loopback that nothing listens on: bound, then closed again (0 when none could be
/// bound). A request to it fails at once with a refused connection.
inline int ClosedPort() {
    const int socketId = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socketId < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool bound = ::bind(socketId, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       ::getsockname(socketId, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(socketId);
    return bound ? ntohs(address.sin_port) : 0;
}

}  // namespace testsupport
