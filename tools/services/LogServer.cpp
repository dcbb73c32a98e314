/*
 * Registers one shared LogService with a host on construction and stops that host on destruction.
 */
#include "services/LogServer.h"

#include <utility>

namespace services {

LogServer::LogServer(LogSettings settings, int port)
    : _service(std::make_shared<LogService>(std::move(settings))), _host(port) {
    _host.Add(_service);
}

LogServer::~LogServer() { _host.Stop(); }

}  // namespace services
