/*
 * Checks how platforms map to environment names, how money precisions map to postfixes and how the
 * statistics endpoints follow from settings. The endpoint test changes environment variables,
 * builds settings from them and installs these through a scope, because the getters it calls take
 * no argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "analytics/AnalyticsConstants.h"
#include "analytics/AnalyticsEndpoints.h"
#include "engine/core/ApplicationInfo.h"
#include "support/EnvironmentGuard.h"

namespace analytics {
namespace {

TEST(AnalyticsConstantsTest, EveryPlatformHasItsEnvironment) {
    using R = RuntimePlatform;
    // Editor and player share a name for each desktop system, and the cast 77 must give the same
    // "Unknown" as the Unknown member.
    const std::vector<std::pair<RuntimePlatform, std::string>> cases{
        {R::OSXEditor, "Desktop"},     {R::OSXPlayer, "Desktop"},       {R::WindowsPlayer, "Desktop"},
        {R::WindowsEditor, "Desktop"}, {R::LinuxPlayer, "Desktop"},     {R::LinuxEditor, "Desktop"},
        {R::IPhonePlayer, "IOS"},      {R::Android, "Android"},         {R::WebGLPlayer, "Canvas"},
        {R::Unknown, "Unknown"},       {static_cast<R>(77), "Unknown"},
    };
    for (const auto& [platform, environment] : cases) {
        // The streamed number tells which platform failed, as all cases share this line.
        EXPECT_EQ(AnalyticsConstants::GetEnvironmentByRuntimePlatform(platform), environment)
            << static_cast<int>(platform);
    }
    EXPECT_EQ(EnvironmentName(BaseEnviromentTypes::Xsolla), "Xsolla");
    EXPECT_EQ(EnvironmentName(BaseEnviromentTypes::ExtCanvas), "ExtCanvas");
    // The expectation below holds only on Linux, so the test stops here elsewhere.
    ASSERT_EQ(engine::ApplicationInfo::Platform(), "Linux");
    EXPECT_EQ(AnalyticsConstants::CurrentRuntimePlatform(), RuntimePlatform::LinuxPlayer);
}

TEST(AnalyticsConstantsTest, MoneyPostfixesFollowThePrecision) {
    using P = MoneyPrecisions;
    const P* precisions[] = {&P::CountSymbolsAfterDot_1, &P::CountSymbolsAfterDot_2, &P::CountSymbolsAfterDot_3,
                             &P::CountSymbolsAfterDot_4, &P::CountSymbolsAfterDot_5, &P::CountSymbolsAfterDot_6};
    // Index 0 expects the value 1 and "/m1", index 5 the value 6 and "/m6".
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(precisions[i]->value, i + 1);
        EXPECT_EQ(AnalyticsConstants::MoneyPostfix(*precisions[i]), "/m" + std::to_string(i + 1));
    }
}

TEST(AnalyticsConstantsTest, TheStatisticsEndpointsAreSettingsWithLoopbackForDevelopment) {
    testsupport::EnvironmentGuard guard(
        {AnalyticsEndpoints::DevelopmentVariable, AnalyticsEndpoints::ProductionVariable});
    // Both variables are cleared so that values from the machine do not replace the defaults.
    testsupport::EnvironmentGuard::Set(AnalyticsEndpoints::DevelopmentVariable, std::nullopt);
    testsupport::EnvironmentGuard::Set(AnalyticsEndpoints::ProductionVariable, std::nullopt);
    const AnalyticsEndpoints defaults = AnalyticsEndpoints::FromEnvironment();
    {
        // The block ends this scope before a second one opens.
        const AnalyticsEndpoints::Scope scope(defaults);
        EXPECT_EQ(AnalyticsConstants::StatsSendEndpointDev(), "http://127.0.0.1:8085/event");
        EXPECT_EQ(AnalyticsConstants::StatsSendEndpointProd(), "https://stats.ovandrel.games/event");
    }
    testsupport::EnvironmentGuard::Set(AnalyticsEndpoints::DevelopmentVariable, "http://10.0.0.2:9000/");
    testsupport::EnvironmentGuard::Set(AnalyticsEndpoints::ProductionVariable, "https://example.test");
    const AnalyticsEndpoints set = AnalyticsEndpoints::FromEnvironment();
    const AnalyticsEndpoints::Scope scope(set);
    // One base ends in a slash and the other does not; both must give a single slash before
    // "event".
    EXPECT_EQ(AnalyticsConstants::StatsSendEndpointDev(), "http://10.0.0.2:9000/event");
    EXPECT_EQ(AnalyticsConstants::StatsSendEndpointProd(), "https://example.test/event");
}

}  // namespace
}  // namespace analytics
