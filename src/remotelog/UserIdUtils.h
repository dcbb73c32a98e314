#pragma once

#include <string>
#include <string_view>

namespace remotelog {

/// The persistent id of this installation's user.
struct UserIdUtils {
    /// The preference key the id is kept under.
    static constexpr std::string_view PrefsKey = "AppId";

    /// The id kept under "AppId" in the current preference store; on the first call of an
    /// installation the device's identifier is stored there (and saved) first, so the value never
    /// changes afterwards, even when the device's identifier does.
    static std::string UserId();
};

}  // namespace remotelog
