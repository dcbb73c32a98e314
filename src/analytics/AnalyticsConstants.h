#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace analytics {

/// The environments a statistics event can come from; `EnvironmentName` gives each one's name,
/// the text the "env" parameter carries.
enum class BaseEnviromentTypes : std::int32_t {
    Canvas = 0,
    IOS = 1,
    Android = 2,
    Desktop = 3,
    ExtCanvas = 4,
    WinMobile = 5,
    Xsolla = 6,
};

/// The member's name ("Android"); "Unknown" for a value outside the enumeration.
std::string_view EnvironmentName(BaseEnviromentTypes environment) noexcept;

/// The platforms the application can run on, as far as the environment of its events goes.
enum class RuntimePlatform : std::int32_t {
    OSXEditor,
    OSXPlayer,
    WindowsPlayer,
    WindowsEditor,
    IPhonePlayer,
    Android,
    WebGLPlayer,
    LinuxPlayer,
    LinuxEditor,
    /// A platform this list does not name.
    Unknown,
};

/// The number of digits after the decimal point of a money amount: a closed set of six
/// instances, `CountSymbolsAfterDot_1` to `CountSymbolsAfterDot_6`.
class MoneyPrecisions {
public:
    static const MoneyPrecisions CountSymbolsAfterDot_1;
    static const MoneyPrecisions CountSymbolsAfterDot_2;
    static const MoneyPrecisions CountSymbolsAfterDot_3;
    static const MoneyPrecisions CountSymbolsAfterDot_4;
    static const MoneyPrecisions CountSymbolsAfterDot_5;
    static const MoneyPrecisions CountSymbolsAfterDot_6;

    MoneyPrecisions(const MoneyPrecisions&) = delete;
    MoneyPrecisions& operator=(const MoneyPrecisions&) = delete;

    /// The digits after the point, 1 to 6.
    const std::int32_t value;

private:
    constexpr explicit MoneyPrecisions(std::int32_t digits) noexcept : value(digits) {}
};

inline constexpr MoneyPrecisions MoneyPrecisions::CountSymbolsAfterDot_1{1};
inline constexpr MoneyPrecisions MoneyPrecisions::CountSymbolsAfterDot_2{2};
inline constexpr MoneyPrecisions MoneyPrecisions::CountSymbolsAfterDot_3{3};
inline constexpr MoneyPrecisions MoneyPrecisions::CountSymbolsAfterDot_4{4};
inline constexpr MoneyPrecisions MoneyPrecisions::CountSymbolsAfterDot_5{5};
inline constexpr MoneyPrecisions MoneyPrecisions::CountSymbolsAfterDot_6{6};

/// The vocabulary of statistics events: parameter keys, type postfixes, limits, environments
/// and the statistics server's addresses.
struct AnalyticsConstants {
    using BaseEnviromentTypes = analytics::BaseEnviromentTypes;
    using MoneyPrecisions = analytics::MoneyPrecisions;

    // Parameter keys.
    static constexpr std::string_view TypeKey = "type";
    static constexpr std::string_view StatVersionKey = "v";
    /// The value of "v" on every event.
    static constexpr std::string_view StatVersionValue = "2";
    static constexpr std::string_view ProjectKey = "project";
    static constexpr std::string_view BuildVersionKey = "version";
    static constexpr std::string_view EnvironmentKey = "env";
    static constexpr std::string_view SiteKey = "site";
    static constexpr std::string_view UidKey = "uid";
    static constexpr std::string_view EmailKey = "email";
    static constexpr std::string_view AgeKey = "age";
    static constexpr std::string_view SubenvironmentKey = "subenv";
    static constexpr std::string_view SexKey = "sex";
    static constexpr std::string_view SolvencyKey = "solvency";
    static constexpr std::string_view LevelKey = "level";
    static constexpr std::string_view PartnerKey = "partner";
    static constexpr std::string_view RegdateKey = "regdate";
    static constexpr std::string_view DateKey = "date";
    static constexpr std::string_view IpKey = "ip";
    static constexpr std::string_view SoftCurrencyKey = "currency_soft";
    static constexpr std::string_view HardCurrencyKey = "currency_hard";
    static constexpr std::string_view VisitsKey = "visits";
    static constexpr std::string_view CountKey = "count";
    static constexpr std::string_view ValueKey = "value";
    static constexpr std::string_view AmountKey = "amount";
    static constexpr std::string_view PayKey = "pay";
    static constexpr std::string_view SubTypeKey = "subtype";
    static constexpr std::string_view SubTypePostfix = "/pd16";
    static constexpr std::string_view DescrKey = "descr";
    static constexpr std::string_view StackHeadKey = "stack_head";

    // Limits.
    /// The most UTF-8 bytes of a string value.
    static constexpr std::size_t MaxStringLength = 500;
    /// The most UTF-8 bytes of a long string value.
    static constexpr std::size_t MaxLongStringLength = 10000;
    /// The most elements of a string array.
    static constexpr std::size_t MaxStringArrayElements = 10;

    /// The first character of every postfix.
    static constexpr std::string_view PostfixSeparator = "/";

    // Postfixes.
    static constexpr std::string_view UnsignedInt8Postfix = "/ui8";
    static constexpr std::string_view UnsignedInt16Postfix = "/ui16";
    static constexpr std::string_view UnsignedInt32Postfix = "/ui32";
    static constexpr std::string_view UnsignedInt64Postfix = "/ui64";
    static constexpr std::string_view SignedInt8Postfix = "/i8";
    static constexpr std::string_view SignedInt16Postfix = "/i16";
    static constexpr std::string_view SignedInt32Postfix = "/i32";
    static constexpr std::string_view SignedInt64Postfix = "/i64";
    static constexpr std::string_view BoolPostfix = "/b";
    static constexpr std::string_view StringPostfix = "/s";
    static constexpr std::string_view LongStringPostfix = "/longs";
    static constexpr std::string_view DictionaryProject8Postfix = "/pd8";
    static constexpr std::string_view DictionaryProject16Postfix = "/pd16";
    /// Used only by "env" and "stack_head".
    static constexpr std::string_view SPECIALDictionaryProject32Postfix = "/pd32";
    static constexpr std::string_view DictionaryType8Postfix = "/td8";
    static constexpr std::string_view DictionaryType16Postfix = "/td16";
    static constexpr std::string_view DatePostfix = "/d";
    static constexpr std::string_view DateTimePostfix = "/datetime";
    static constexpr std::string_view IPPostfix = "/ip";
    static constexpr std::string_view ArrayUnsignedInt8Postfix = "/arrui8";
    static constexpr std::string_view ArrayUnsignedInt16Postfix = "/arrui16";
    static constexpr std::string_view ArrayUnsignedInt32Postfix = "/arrui32";
    static constexpr std::string_view ArrayUnsignedInt64Postfix = "/arrui64";
    static constexpr std::string_view ArraySignedInt8Postfix = "/arri8";
    static constexpr std::string_view ArraySignedInt16Postfix = "/arri16";
    static constexpr std::string_view ArraySignedInt32Postfix = "/arri32";
    static constexpr std::string_view ArraySignedInt64Postfix = "/arri64";
    static constexpr std::string_view ArrayProjectDictionary8Postfix = "/arrpd8";
    static constexpr std::string_view ArrayProjectDictionary16Postfix = "/arrpd16";
    static constexpr std::string_view ArrayTypeDictionary8Postfix = "/arrtd8";
    static constexpr std::string_view ArrayTypeDictionary16Postfix = "/arrtd16";

    /// "/m1" to "/m6": the postfix of a money amount with `precision.value` digits after the point.
    static std::string_view MoneyPostfix(const MoneyPrecisions& precision) noexcept;

    /// The environment name of `platform`: "Desktop" for the desktop players and editors (macOS,
    /// Windows, Linux), "IOS" for the iPhone player, "Android", "Canvas" for the web player,
    /// "Unknown" for any other platform.
    static std::string_view GetEnvironmentByRuntimePlatform(RuntimePlatform platform) noexcept;

    /// The platform this program runs on, from `engine::ApplicationInfo::Platform()`.
    static RuntimePlatform CurrentRuntimePlatform() noexcept;

    /// The path of the statistics server's event intake on its host.
    static constexpr std::string_view StatsSendEndpointPath = "/event";
    /// The development statistics server's event URL: the development endpoint of
    /// `AnalyticsEndpoints` (the local services by default) followed by `StatsSendEndpointPath`.
    static std::string StatsSendEndpointDev();
    /// The production statistics server's event URL: the release endpoint of
    /// `AnalyticsEndpoints` (https by default) followed by `StatsSendEndpointPath`.
    static std::string StatsSendEndpointProd();
};

}  // namespace analytics
