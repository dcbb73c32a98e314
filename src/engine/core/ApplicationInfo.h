#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// What the running program is: platform, product and version, whether it is a development
/// build, and an identifier of the device that stays the same from run to run.
///
/// The device identifier lives in the file `device-id` of the application data folder, apart
/// from the preference store, so that clearing preferences keeps it. The accessors may be called
/// from any thread; the first `DeviceUniqueIdentifier` call may log a warning and so belongs on
/// the main thread.
class ApplicationInfo {
public:
    /// The name of the identifier's file inside the data folder.
    static constexpr std::string_view DeviceIdFileName = "device-id";

    /// The platform the program was built for ("Linux", "Android", "Windows", "macOS", "iOS").
    static std::string_view Platform() noexcept;

    /// The program's version, such as "0.1.0".
    static std::string_view Version() noexcept;

    /// The product's name.
    static std::string_view ProductName() noexcept;

    /// Whether development tools should be on: true in builds without `NDEBUG`, and in any build
    /// after `SetDevelopmentBuild(true)` (the `--dev` flag).
    static bool IsDevelopmentBuild() noexcept;

    /// Turns development mode on or off for builds with `NDEBUG`; builds without it stay on.
    static void SetDevelopmentBuild(bool development) noexcept;

    /// A random 128-bit identifier of this device as 32 lowercase hexadecimal digits, made on the
    /// first run and read back from the data folder on every later one. A missing, unreadable or
    /// damaged file is replaced by a new identifier. When the file cannot be written a warning is
    /// logged and the new identifier serves this run only.
    static std::string DeviceUniqueIdentifier();

    /// Uses `folder` as the data folder from now on (an empty path goes back to the default) and
    /// forgets the identifier read so far, so that the next call reads `folder`.
    static void SetDataFolder(std::filesystem::path folder);

    /// The data folder in use: the one set, else `$OVANDREL_DATA_DIR`, else
    /// `$XDG_DATA_HOME/ovandrel`, else `$HOME/.local/share/ovandrel`. Raises
    /// `util::InvalidOperationException` when none of them is known.
    static std::filesystem::path DataFolder();

    /// Whether `text` has the form of a device identifier (32 lowercase hexadecimal digits).
    static bool IsDeviceIdentifier(std::string_view text) noexcept;
};

}  // namespace engine
