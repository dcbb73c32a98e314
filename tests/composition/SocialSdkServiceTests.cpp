/*
 * Checks that building the service starts the social SDK if nothing has started it yet, and that
 * such a start is announced by one log line. The SDK's initialised state outlives a single test,
 * so the fixture resets it before and after each one, while a console capture collects the lines
 * to count.
 */
#include <gtest/gtest.h>

#include <string>

#include "composition/SocialSdk.h"
#include "composition/SocialSdkService.h"
#include "engine/core/ConsoleLog.h"
#include "support/ConsoleCapture.h"

namespace composition {
namespace {

/// The social SDK starts uninitialised and the informational lines are counted.
class SocialSdkServiceTest : public ::testing::Test {
protected:
    SocialSdkServiceTest() { SocialSdk::ResetInitializationForTests(); }
    ~SocialSdkServiceTest() override { SocialSdk::ResetInitializationForTests(); }

    /// The informational lines that announce the SDK's start.
    int Lines() const {
        int count = 0;
        for (const auto& line : _log.lines) {
            // The comparison adds 0 or 1: type and text must both match.
            count += line.type == engine::LogType::Log && line.message == SocialSdkService::InitializingMessage;
        }
        return count;
    }

    testsupport::ConsoleCapture _log;
};

TEST_F(SocialSdkServiceTest, StartsTheSdkOnlyWhenNothingStartedItYet) {
    ASSERT_FALSE(SocialSdk::IsInitialized());
    const SocialSdkService first;
    EXPECT_TRUE(SocialSdk::IsInitialized());
    EXPECT_EQ(Lines(), 1);

    const SocialSdkService second;
    EXPECT_EQ(Lines(), 1) << "one line per run, however many services are built";
}

TEST_F(SocialSdkServiceTest, LeavesAnSdkInitialisedElsewhereAlone) {
    SocialSdk::Initialize();
    const SocialSdkService service;
    EXPECT_TRUE(SocialSdk::IsInitialized());
    EXPECT_EQ(Lines(), 0);
}

TEST_F(SocialSdkServiceTest, ResettingReturnsTheSdkToItsStartState) {
    SocialSdk::Initialize();
    SocialSdk::ResetInitializationForTests();
    EXPECT_FALSE(SocialSdk::IsInitialized());
    // The reset also makes the next service announce a start again, hence one line although
    // Initialize ran before.
    const SocialSdkService service;
    EXPECT_EQ(Lines(), 1);
}

}  // namespace
}  // namespace composition
