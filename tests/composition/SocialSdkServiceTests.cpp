#include <gtest/gtest.h>

#include <string>

#include "composition/SocialSdk.h"
#include "composition/SocialSdkService.h"
#include "engine/core/ConsoleLog.h"

namespace composition {
namespace {

/// The social SDK starts uninitialised and the informational lines are counted.
class SocialSdkServiceTest : public ::testing::Test {
protected:
    SocialSdkServiceTest() {
        SocialSdk::ResetInitializationForTests();
        engine::ConsoleLog::SetEcho(false);
        _id = engine::ConsoleLog::MessageReceived().Subscribe(
            [this](const std::string& message, const std::string&, engine::LogType type) {
                if (type == engine::LogType::Log && message == SocialSdkService::InitializingMessage) ++_lines;
            });
    }
    ~SocialSdkServiceTest() override {
        engine::ConsoleLog::MessageReceived().Unsubscribe(_id);
        engine::ConsoleLog::SetEcho(true);
        SocialSdk::ResetInitializationForTests();
    }

    int _lines = 0;

private:
    engine::ConsoleLog::MessageEvent::SubscriptionId _id = 0;
};

TEST_F(SocialSdkServiceTest, StartsTheSdkOnlyWhenNothingStartedItYet) {
    ASSERT_FALSE(SocialSdk::IsInitialized());
    const SocialSdkService first;
    EXPECT_TRUE(SocialSdk::IsInitialized());
    EXPECT_EQ(_lines, 1);

    const SocialSdkService second;
    EXPECT_EQ(_lines, 1) << "one line per run, however many services are built";
}

TEST_F(SocialSdkServiceTest, LeavesAnSdkInitialisedElsewhereAlone) {
    SocialSdk::Initialize();
    const SocialSdkService service;
    EXPECT_TRUE(SocialSdk::IsInitialized());
    EXPECT_EQ(_lines, 0);
}

TEST_F(SocialSdkServiceTest, ResettingReturnsTheSdkToItsStartState) {
    SocialSdk::Initialize();
    SocialSdk::ResetInitializationForTests();
    EXPECT_FALSE(SocialSdk::IsInitialized());
    const SocialSdkService service;
    EXPECT_EQ(_lines, 1);
}

}  // namespace
}  // namespace composition
