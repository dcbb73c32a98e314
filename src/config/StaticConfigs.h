#pragma once

#include <string_view>

namespace config {

/// The fixed identifiers of the game on the configuration server and of its statistics and
/// remote-log projects.
struct StaticConfigs {
    /// The project ident in both configuration download addresses.
    static constexpr std::string_view SERVER_CONFIG_PROJECT_IDENT = "Ovandrel";
    /// The configuration set downloaded by development builds.
    static constexpr std::string_view SERVER_MAIN_CONFIG_IDENT = "DevConfigs";
    /// The ident of the skin collection document.
    static constexpr std::string_view SERVER_SKINS_CONFIG_IDENT = "skins";
    /// The ident of the chest settings document.
    static constexpr std::string_view SERVER_CHESTS_CONFIG_IDENT = "chests";
    /// The ident of the periodic gift document.
    static constexpr std::string_view SERVER_PERIODIC_GIFT_CONFIG_IDENT = "periodicGift";
    /// The statistics project id.
    static constexpr std::string_view StatProjectId = "ZuqOvandrel";
    /// The remote-log project id.
    static constexpr std::string_view VantixProjectId = "ZuqOvandrel";
};

}  // namespace config
