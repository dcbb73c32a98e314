#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/ConfigService.h"
#include "services/SingleServiceServer.h"

namespace services {

/// The local configuration server on its own: a `ServiceHost` on 127.0.0.1 with a
/// `ConfigService` registered, for tests and tools that need nothing else.
class ConfigServer : public SingleServiceServer<ConfigService> {
public:
    /// A server for `port` (0 for any free port) that serves `settings`; bad values raise
    /// `UsageError`. Nothing listens before `Start()` or `Run()`.
    explicit ConfigServer(ConfigSettings settings, int port = 0) : SingleServiceServer(std::move(settings), port) {}

    /// Sets the answer mode.
    void SetMode(ConfigMode mode) { _service->SetMode(mode); }
    /// Sets the slow mode's delay; negative values raise `UsageError`.
    void SetDelay(std::chrono::milliseconds delay) { _service->SetDelay(delay); }
    /// Sets the file served.
    void SetConfigFile(std::filesystem::path file) { _service->SetConfigFile(std::move(file)); }
    /// Sets the known projects; an empty list raises `UsageError`.
    void SetProjects(std::vector<std::string> projects) { _service->SetProjects(std::move(projects)); }
};

}  // namespace services
