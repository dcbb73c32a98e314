#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "services/ServiceErrors.h"
#include "services/ServicesOptions.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

TEST(ServicesOptions, ReadsEveryFlag) {
    const auto options = ParseServicesOptions({"--port", "0", "--config", "answer.json", "--mode", "slow",
                                               "--delay-ms", "250", "--project", "Alpha", "--project", "Beta"});
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.config.configFile, "answer.json");
    EXPECT_EQ(options.config.mode, ConfigMode::Slow);
    EXPECT_EQ(options.config.delay, 250ms);
    EXPECT_EQ(options.config.projects, (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST(ServicesOptions, DefaultsWhenOnlyTheFileIsGiven) {
    const auto options = ParseServicesOptions({"--config", "a.json"});
    EXPECT_EQ(options.port, 8085);
    EXPECT_EQ(options.config.mode, ConfigMode::Normal);
    EXPECT_EQ(options.config.delay, 5000ms);
    EXPECT_EQ(options.config.projects, std::vector<std::string>{"Ovandrel"});
    for (const char* mode : {"normal", "error500", "malformed", "slow"}) {
        EXPECT_EQ(ConfigModeName(ParseServicesOptions({"--config", "a", "--mode", mode}).config.mode), mode);
    }
}

TEST(ServicesOptions, HelpNeedsNothingElse) {
    EXPECT_TRUE(ParseServicesOptions({"--help"}).help);
    EXPECT_TRUE(ParseServicesOptions({"--port", "1", "--help", "--bogus"}).help);
    EXPECT_THAT(ServicesUsage(), HasSubstr("--delay-ms"));
}

TEST(ServicesOptions, RejectsBadCommandLines) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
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
        {{"--config", "a", "extra"}, "Unknown argument 'extra'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        try {
            ParseServicesOptions(c.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
    }
}

}  // namespace
}  // namespace services
