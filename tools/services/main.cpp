/*
 * Runs a set of HTTP services behind one host until SIGINT or SIGTERM asks it to end. Options are
 * parsed first, then the stop signals are blocked, and only then are the services built, added and
 * started; the main thread sleeps until a signal comes. Standard output carries just the help text
 * or the listening line, while status and errors go to standard error. The exit status is 0 after
 * help or a normal stop, 1 for an exception during setup or running, and 2 for a usage error.
 */
#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>

#include "services/ConfigService.h"
#include "services/EulaService.h"
#include "services/LogService.h"
#include "services/ServiceErrors.h"
#include "services/ServiceHost.h"
#include "services/ServicesOptions.h"
#include "services/StatsService.h"

int main(int argc, char** argv) {
    services::ServicesOptions options;
    try {
        // Skips the program name: with argc 3 the vector holds argv[1] and argv[2].
        options = services::ParseServicesOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const services::UsageError& error) {
        std::cerr << "ovandrel-services: " << error.what() << "\n\n" << services::ServicesUsage();
        return 2;
    }
    if (options.help) {
        std::cout << services::ServicesUsage();
        return 0;
    }

    // SIGINT and SIGTERM are taken by this thread with sigwait; blocked before any other thread
    // exists, so the server's threads inherit the mask and never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        services::ServiceHost host(options.port);
        host.Add(std::make_shared<services::ConfigService>(options.config));
        host.Add(std::make_shared<services::EulaService>());
        // Kept in a local as well as in the host, because the status lines below read its store's
        // path.
        const auto logs = std::make_shared<services::LogService>(options.logs);
        host.Add(logs);
        const auto stats = std::make_shared<services::StatsService>(options.stats);
        host.Add(stats);
        host.Start();
        std::cout << fmt::format("ovandrel-services listening on {}", host.BaseUrl()) << std::endl;
        std::cerr << fmt::format("config: serving '{}' in mode {}", options.config.configFile.string(),
                                 services::ConfigModeName(options.config.mode))
                  << std::endl;
        std::cerr << fmt::format("eula: serving the licence page at {}{}", host.BaseUrl(), services::EulaService::Path)
                  << std::endl;
        std::cerr << fmt::format("logs: storing in '{}' in mode {}; see {}{}", logs->Store().File().string(),
                                 services::LogModeName(options.logs.mode), host.BaseUrl(),
                                 services::LogService::PagePath)
                  << std::endl;
        std::cerr << fmt::format("stats: storing in '{}' in mode {}; posts to {}{}, dashboard at {}/",
                                 stats->Store().File().string(), services::StatsModeName(options.stats.mode),
                                 host.BaseUrl(), services::StatsService::EventPath, host.BaseUrl())
                  << std::endl;

        // A signal that came during startup has stayed pending, so sigwait returns at once. Its
        // number is not looked at, as both signals stop the host alike.
        int received = 0;
        sigwait(&stopSignals, &received);
        host.Stop();
        std::cerr << "ovandrel-services stopped" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "ovandrel-services: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
