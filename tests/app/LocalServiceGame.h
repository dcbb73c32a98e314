#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/Program.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "support/TempFolder.h"

namespace app {

/// The game run in this process with one of its web services replaced by the local service
/// `TServer` (built from `TSettings`, its store in a temporary folder) on loopback, whichever
/// kind of build this is: `TEndpoints` (the service's address setting) points both build kinds
/// at it. The console does not echo. The derived fixture starts `_program` (its preferences in
/// `_gameData`); the program goes before the service stops.
template <class TServer, class TSettings, class TEndpoints>
class LocalServiceGame : public ::testing::Test {
protected:
    /// `serviceFolder` and `gameFolder` name the temporary folders of the service and the game.
    LocalServiceGame(const std::string& serviceFolder, const std::string& gameFolder)
        : _serviceData(serviceFolder), _gameData(gameFolder) {
        engine::ConsoleLog::SetEcho(false);
        TSettings settings;
        settings.dataDir = _serviceData.Path();
        _server.emplace(settings);
        _server->Start();
        _endpoints.Development = _server->BaseUrl();
        _endpoints.Production = _server->BaseUrl();
        _endpointsScope.emplace(_endpoints);
    }

    ~LocalServiceGame() override {
        _program.reset();
        _endpointsScope.reset();
        _server->Stop();
        engine::ApplicationInfo::SetDataFolder({});
        engine::ConsoleLog::SetEcho(true);
    }

    testsupport::TempFolder _serviceData;
    testsupport::TempFolder _gameData;
    std::optional<TServer> _server;
    TEndpoints _endpoints;
    std::optional<typename TEndpoints::Scope> _endpointsScope;
    std::optional<Program> _program;
};

}  // namespace app
