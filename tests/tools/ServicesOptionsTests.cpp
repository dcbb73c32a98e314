/*
 * Gives argument lists to ParseServicesOptions and checks the resulting settings, the defaults and
 * the messages of the UsageError it throws. One call fills the port and three groups of settings,
 * for the configuration, log and statistics services; --delay-ms reaches all three, while
 * --data-dir is shared by logs and statistics. Unless help is asked for, --config is required,
 * which is why even the cases about other flags pass it. The default data folder comes from the
 * environment, so that test sets the variables itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "services/ServiceErrors.h"
#include "services/ServicesOptions.h"
#include "support/EnvironmentGuard.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST(ServicesOptions, ReadsEveryFlag) {
    // A repeated --project adds to the list in the order given, and the first one replaces the
    // default entry, so "Ovandrel" is not in the result.
    const auto options = ParseServicesOptions({"--port", "0", "--config", "answer.json", "--mode", "slow",
                                               "--delay-ms", "250", "--project", "Alpha", "--project", "Beta"});
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.config.configFile, "answer.json");
    EXPECT_EQ(options.config.mode, ConfigMode::Slow);
    EXPECT_EQ(options.config.delay, 250ms);
    EXPECT_EQ(options.config.projects, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(options.logs.delay, 250ms);  // one delay for both slow modes

    // The one group of interest is copied out of the temporary result, which ends with the
    // statement.
    const auto logs = ParseServicesOptions({"--config", "a", "--data-dir", "/tmp/logs", "--log-mode", "drop",
                                            "--log-project", "A", "--log-project", "B"})
                          .logs;
    EXPECT_EQ(logs.dataDir, "/tmp/logs");
    EXPECT_EQ(logs.mode, LogMode::Drop);
    EXPECT_EQ(logs.projects, (std::vector<std::string>{"A", "B"}));

    // The statistics share the data folder and the slow modes' delay.
    const auto stats = ParseServicesOptions({"--config", "a", "--data-dir", "/tmp/d", "--delay-ms", "7",
                                             "--stats-mode", "status", "--stats-status", "404", "--stats-max-body",
                                             "1000"})
                           .stats;
    EXPECT_EQ(stats.dataDir, "/tmp/d");
    EXPECT_EQ(stats.delay, 7ms);
    EXPECT_EQ(stats.mode, StatsMode::Status);
    EXPECT_EQ(stats.failureStatus, 404);
    EXPECT_EQ(stats.maxBodyBytes, 1000u);
    // Each name is parsed to a mode and turned back into a name, so the parser and StatsModeName
    // cannot drift apart unnoticed.
    for (const char* mode : {"normal", "error500", "slow", "drop", "status"}) {
        EXPECT_EQ(StatsModeName(ParseServicesOptions({"--config", "a", "--stats-mode", mode}).stats.mode), mode);
    }
}

TEST(ServicesOptions, TheLogsGoUnderTheUsersDataHomeByDefault) {
    // The default folder depends on both variables, so both are handed to the guard before either
    // is changed.
    testsupport::EnvironmentGuard guard({"XDG_DATA_HOME", "HOME"});
    testsupport::EnvironmentGuard::Set("XDG_DATA_HOME", "/data/home");
    testsupport::EnvironmentGuard::Set("HOME", "/home/dev");
    const auto logs = ParseServicesOptions({"--config", "a"}).logs;
    // With both variables set, XDG_DATA_HOME wins over HOME, and the program's own folder name is
    // added to it.
    EXPECT_EQ(logs.dataDir, "/data/home/ovandrel-services");
    // The log's default project differs from the configuration's, which is "Ovandrel".
    EXPECT_EQ(logs.projects, std::vector<std::string>{"ZuqOvandrel"});
    EXPECT_EQ(logs.mode, LogMode::Normal);
    EXPECT_EQ(logs.maxBodyBytes, 2048000u);
    const auto stats = ParseServicesOptions({"--config", "a"}).stats;
    EXPECT_EQ(stats.dataDir, "/data/home/ovandrel-services");
    EXPECT_EQ(stats.mode, StatsMode::Normal);
    EXPECT_EQ(stats.maxBodyBytes, 5242880u);  // the client's largest batch message
    EXPECT_EQ(stats.failureStatus, 503);
    // A data home that is not absolute is ignored, as is an unset one.
    testsupport::EnvironmentGuard::Set("XDG_DATA_HOME", "relative");
    // A relative value would make the folder depend on where the program is started, so the path
    // falls back to .local/share under HOME.
    EXPECT_EQ(DefaultDataDir(), "/home/dev/.local/share/ovandrel-services");
    testsupport::EnvironmentGuard::Set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(DefaultDataDir(), "/home/dev/.local/share/ovandrel-services");
    testsupport::EnvironmentGuard::Set("HOME", std::nullopt);
    // With neither variable set the result is a relative path, which lands in the current working
    // directory.
    EXPECT_EQ(DefaultDataDir(), "ovandrel-services-data");
}

TEST(ServicesOptions, DefaultsWhenOnlyTheFileIsGiven) {
    const auto options = ParseServicesOptions({"--config", "a.json"});
    // The default is a fixed port; a free one has to be requested with --port 0.
    EXPECT_EQ(options.port, 8085);
    EXPECT_EQ(options.config.mode, ConfigMode::Normal);
    EXPECT_EQ(options.config.delay, 5000ms);
    EXPECT_EQ(options.config.projects, std::vector<std::string>{"Ovandrel"});
    // The configuration service has its own set of modes: "malformed" is valid here but refused by
    // --log-mode.
    for (const char* mode : {"normal", "error500", "malformed", "slow"}) {
        EXPECT_EQ(ConfigModeName(ParseServicesOptions({"--config", "a", "--mode", mode}).config.mode), mode);
    }
}

TEST(ServicesOptions, HelpNeedsNothingElse) {
    EXPECT_TRUE(ParseServicesOptions({"--help"}).help);
    // Neither the missing --config nor the unknown --bogus is reported once --help has been given,
    // even though --bogus stands after it.
    EXPECT_TRUE(ParseServicesOptions({"--port", "1", "--help", "--bogus"}).help);
    EXPECT_THAT(ServicesUsage(), HasSubstr("--delay-ms"));
    EXPECT_THAT(ServicesUsage(), HasSubstr("--data-dir DIR"));
    // The usage text is kept by hand apart from the parser's results, so these lookups catch a
    // flag that has gone missing from it.
    for (const char* flag : {"--stats-mode M", "--stats-status N", "--stats-max-body N", "POST /event"}) {
        EXPECT_THAT(ServicesUsage(), HasSubstr(flag));
    }
}

TEST(ServicesOptions, RejectsBadCommandLines) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // A flag at the end of the line "needs a value", while an empty value gets a message saying
    // what was expected, so the two mistakes can be told apart. Numbers must be digits to the end,
    // which is why 80x fails. The bounds are tried just outside: 65536 for the port, 299 and 600
    // for the status, 0 and 67108865 for the body size. "Error500" shows that mode names are
    // matched with their case.
    const std::vector<Case> cases{
        {{}, "--config FILE is required"},
        {{"--port", "80"}, "--config FILE is required"},
        {{"--config"}, "--config needs a value"},
        {{"--config", ""}, "--config needs a file name"},
        {{"--config", "a", "--port", "65536"}, "--port needs a whole number"},
        {{"--config", "a", "--port", "-1"}, "--port needs a whole number"},
        {{"--config", "a", "--port", "80x"}, "--port needs a whole number"},
        {{"--config", "a", "--port", ""}, "--port needs a whole number"},
        {{"--config", "a", "--delay-ms", "-5"}, "--delay-ms needs a whole number"},
        {{"--config", "a", "--mode", "fast"}, "--mode must be"},
        {{"--config", "a", "--mode", "Error500"}, "--mode must be"},
        {{"--config", "a", "--project", ""}, "--project needs a project ident"},
        {{"--config", "a", "--project"}, "--project needs a value"},
        {{"--config", "a", "--verbose"}, "Unknown argument '--verbose'"},
        {{"--config", "a", "--data-dir", ""}, "--data-dir needs a folder"},
        {{"--config", "a", "--data-dir"}, "--data-dir needs a value"},
        {{"--config", "a", "--log-mode", "malformed"}, "--log-mode must be"},
        {{"--config", "a", "--log-project", ""}, "--log-project needs a project name"},
        {{"--config", "a", "--stats-mode", "drop5"}, "--stats-mode must be normal, error500, slow, drop or status"},
        {{"--config", "a", "--stats-status", "200"}, "--stats-status needs a whole number from 300 to 599"},
        {{"--config", "a", "--stats-status", "299"}, "--stats-status needs a whole number from 300 to 599"},
        {{"--config", "a", "--stats-status", "600"}, "--stats-status needs a whole number from 300 to 599"},
        {{"--config", "a", "--stats-max-body", "0"}, "--stats-max-body needs a whole number from 1 to 67108864"},
        {{"--config", "a", "--stats-max-body", "67108865"}, "--stats-max-body needs a whole number"},
        {{"--config", "a", "--stats-status"}, "--stats-status needs a value"},
        {{"--config", "a", "extra"}, "Unknown argument 'extra'"},
    };
    for (const Case& c : cases) {
        // The rows have no names, so a failure is labelled with the arguments themselves.
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // A try block instead of EXPECT_THROW, because the message has to be checked as well.
        // Another exception type is not caught here and fails the test at once.
        try {
            ParseServicesOptions(c.arguments);
            // Reached only when nothing was thrown. It records the failure and the loop goes on
            // with the next row.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

}  // namespace
}  // namespace services
