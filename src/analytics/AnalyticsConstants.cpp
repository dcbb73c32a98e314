/*
 * Turns environments, platforms and money precisions into the texts that statistics events carry,
 * and builds the server's event URLs. A default environment takes two steps:
 * CurrentRuntimePlatform maps the platform's name to a RuntimePlatform, and
 * GetEnvironmentByRuntimePlatform reduces that to an environment name through EnvironmentName.
 */
#include "analytics/AnalyticsConstants.h"

#include <array>

#include "analytics/AnalyticsEndpoints.h"
#include "engine/core/ApplicationInfo.h"

namespace analytics {

std::string_view EnvironmentName(BaseEnviromentTypes environment) noexcept {
    switch (environment) {
        case BaseEnviromentTypes::Canvas: return "Canvas";
        case BaseEnviromentTypes::IOS: return "IOS";
        case BaseEnviromentTypes::Android: return "Android";
        case BaseEnviromentTypes::Desktop: return "Desktop";
        case BaseEnviromentTypes::ExtCanvas: return "ExtCanvas";
        case BaseEnviromentTypes::WinMobile: return "WinMobile";
        case BaseEnviromentTypes::Xsolla: return "Xsolla";
    }
    // Reached only by a value cast from outside the enumeration, as each enumerator returns above.
    return "Unknown";
}

std::string_view AnalyticsConstants::MoneyPostfix(const MoneyPrecisions& precision) noexcept {
    static constexpr std::array<std::string_view, 6> Postfixes{"/m1", "/m2", "/m3", "/m4", "/m5", "/m6"};
    // Precisions start at 1 and the array at 0, so value 3 reads index 2, "/m3". The index needs
    // no bounds check because the private constructor limits the instances to 1 to 6.
    return Postfixes[static_cast<std::size_t>(precision.value - 1)];
}

std::string_view AnalyticsConstants::GetEnvironmentByRuntimePlatform(RuntimePlatform platform) noexcept {
    switch (platform) {
        case RuntimePlatform::OSXEditor:
        case RuntimePlatform::OSXPlayer:
        case RuntimePlatform::WindowsPlayer:
        case RuntimePlatform::WindowsEditor:
        case RuntimePlatform::LinuxPlayer:
        case RuntimePlatform::LinuxEditor: return EnvironmentName(BaseEnviromentTypes::Desktop);
        case RuntimePlatform::IPhonePlayer: return EnvironmentName(BaseEnviromentTypes::IOS);
        case RuntimePlatform::Android: return EnvironmentName(BaseEnviromentTypes::Android);
        case RuntimePlatform::WebGLPlayer: return EnvironmentName(BaseEnviromentTypes::Canvas);
        case RuntimePlatform::Unknown: break;
    }
    return "Unknown";
}

// The comparisons are exact and case-sensitive; the editor and web values are never returned from
// here.
RuntimePlatform AnalyticsConstants::CurrentRuntimePlatform() noexcept {
    const std::string_view platform = engine::ApplicationInfo::Platform();
    if (platform == "Linux") return RuntimePlatform::LinuxPlayer;
    if (platform == "Windows") return RuntimePlatform::WindowsPlayer;
    if (platform == "macOS") return RuntimePlatform::OSXPlayer;
    if (platform == "iOS") return RuntimePlatform::IPhonePlayer;
    if (platform == "Android") return RuntimePlatform::Android;
    return RuntimePlatform::Unknown;
}

std::string AnalyticsConstants::StatsSendEndpointDev() {
    // The path brings its own leading slash, so none is inserted here.
    return AnalyticsEndpoints::Current().Development + std::string(StatsSendEndpointPath);
}

std::string AnalyticsConstants::StatsSendEndpointProd() {
    return AnalyticsEndpoints::Current().Production + std::string(StatsSendEndpointPath);
}

}  // namespace analytics
