#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "logging/ILogHandler.h"
#include "logging/LogManager.h"

namespace logging::testing {

/// Writes every call it gets to a shared journal as "<name>.Init", "<name>.Uninit" or
/// "<name>: <tag>|<level>|<message>".
class JournalHandler : public ILogHandler {
public:
    JournalHandler(std::string name, std::vector<std::string>& journal) : _name(std::move(name)), _journal(journal) {}

    void Init() override { _journal.push_back(_name + ".Init"); }
    void Uninit() override { _journal.push_back(_name + ".Uninit"); }
    void Log(const std::string& tag, LogLevel logLevel, const std::string& message) override {
        _journal.push_back(_name + ": " + tag + "|" + LogLevelName(logLevel) + "|" + message);
    }

private:
    std::string _name;
    std::vector<std::string>& _journal;
};

/// Leaves the process-wide manager without handlers and filter before and after each test.
class LogManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }

    static LogManager& Manager() { return LogManager::Instance(); }

    /// The journal of the test's handlers; outlives the handlers' uninitialisation at the end.
    std::vector<std::string> journal;

private:
    static void Reset() {
        Manager().UregisterAll();
        Manager().LogResponsible = nullptr;
    }
};

}  // namespace logging::testing
