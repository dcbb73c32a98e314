#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/JsonFields.h"

namespace progression {

/// The game's scenes; each member's name is also the name of its scene.
enum class ScenesEnum : std::int32_t {
    LobbyScene = 0,
    Level_one = 1,
    Level_two = 2,
};

/// The member names of `ScenesEnum`.
constexpr std::array<config::EnumMember<ScenesEnum>, 3> EnumMembers(ScenesEnum) {
    return {{{"LobbyScene", ScenesEnum::LobbyScene},
             {"Level_one", ScenesEnum::Level_one},
             {"Level_two", ScenesEnum::Level_two}}};
}

/// The name of the scene of `scene` (its member name); the decimal number for a value that is no
/// member.
std::string SceneName(ScenesEnum scene);

}  // namespace progression
