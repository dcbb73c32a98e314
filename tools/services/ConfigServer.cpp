/*
 * Wires one shared ConfigService into a host and passes start, run and stop on to it; destruction
 * stops the host as well.
 */
#include "services/ConfigServer.h"

#include <utility>

namespace services {

ConfigServer::ConfigServer(ConfigSettings settings, int port)
    : _service(std::make_shared<ConfigService>(std::move(settings))), _host(port) {
    _host.Add(_service);
}

ConfigServer::~ConfigServer() {
    _host.Stop();
}

void ConfigServer::Start() {
    _host.Start();
}

void ConfigServer::Run() {
    _host.Run();
}

void ConfigServer::Stop() {
    _host.Stop();
}

}  // namespace services
