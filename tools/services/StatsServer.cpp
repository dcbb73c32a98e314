/*
 * Builds the statistics service, registers it with its host and stops the host on destruction.
 */
#include "services/StatsServer.h"

#include <utility>

namespace services {

StatsServer::StatsServer(StatsSettings settings, int port)
    : _service(std::make_shared<StatsService>(std::move(settings))), _host(port) {
    _host.Add(_service);
}

StatsServer::~StatsServer() { _host.Stop(); }

}  // namespace services
