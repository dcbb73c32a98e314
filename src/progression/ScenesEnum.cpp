/*
 * Turns a scene value into its member name, or a stray 7 into "7".
 */
#include "progression/ScenesEnum.h"

#include <type_traits>

namespace progression {

std::string SceneName(ScenesEnum scene) {
    if (const auto name = config::EnumName(scene)) return std::string(*name);
    return std::to_string(static_cast<std::underlying_type_t<ScenesEnum>>(scene));
}

}  // namespace progression
