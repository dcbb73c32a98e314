#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "services/ConfigService.h"
#include "services/LogService.h"
#include "services/StatsService.h"

namespace services {

/// The settings of the `ovandrel-services` program, from its command line.
struct ServicesOptions {
    /// The port to listen on, 0 for any free port.
    int port = 8085;
    /// The configuration service's settings (file, projects, mode, delay).
    ConfigSettings config;
    /// The remote log service's settings (data folder, projects, mode, delay).
    LogSettings logs;
    /// The statistics service's settings (data folder, body limit, mode, status, delay).
    StatsSettings stats;
    /// Whether `--help` was given (the rest is then not checked).
    bool help = false;
};

/// Reads the program's arguments (without the program name). A bad or unknown flag, a missing
/// value or a missing `--config` raises `UsageError`.
ServicesOptions ParseServicesOptions(const std::vector<std::string>& arguments);

/// The text `--help` prints.
std::string ServicesUsage();

}  // namespace services
