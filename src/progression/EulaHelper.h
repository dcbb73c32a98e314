#pragma once

#include <string>
#include <string_view>

#include "progression/EulaEndpoints.h"

namespace progression {

/// The licence-agreement link and the flag that remembers that the player opened it.
class EulaHelper {
public:
    /// The preference key of the flag: the integer 1 once the agreement was opened, missing before.
    static constexpr const char* IsEulaOpenedKey = "IsEulaOpened";
    /// The path of the agreement's page on its endpoint.
    static constexpr std::string_view EulaPath = "/en/eula/";

    /// The agreement's address for this build: the development or release endpoint of
    /// `EulaEndpoints::Current()` followed by `EulaPath`.
    static std::string EulaUrl();

    /// Stores 1 under "IsEulaOpened", flushes the preference store and opens `EulaUrl()` in the
    /// system's browser (through `engine::WebPageOpener`: no shell, http and https only).
    static void OpenEula();

    /// Whether the integer stored under "IsEulaOpened" (0 when missing) is 1.
    static bool IsEulaOpened();
};

}  // namespace progression
