#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// What the program tells the engine about itself at start-up, with `ApplicationInfo::Describe`.
/// The engine knows no product of its own: until described it is "Untitled" 0.0.0, with no data
/// folder but one set explicitly and its assets in `assets` of the working folder.
struct ProductDescription {
    /// The product's name, shown in start-up lines and sent as the web requests' user agent.
    std::string Name = "Untitled";
    /// The program's version, such as "0.1.0".
    std::string Version = "0.0.0";
    /// The data folder's name under `$XDG_DATA_HOME` or `~/.local/share`; empty: neither is used.
    std::string DataFolderName;
    /// The environment variable that names the data folder, before the others; empty: none.
    std::string DataFolderVariable;
    /// The environment variable that names the assets folder; empty: none.
    std::string AssetsVariable;
    /// The assets folder when the variable is unset or empty; empty: `assets`.
    std::filesystem::path AssetsFolder;
};

/// What the running program is: platform, product and version, whether it is a development
/// build, and an identifier of the device that stays the same from run to run.
///
/// The device identifier lives in the file `device-id` of the application data folder, apart
/// from the preference store, so that clearing preferences keeps it. The accessors may be called
/// from any thread; the first `DeviceUniqueIdentifier` call may log a warning and so belongs on
/// the main thread.
class ApplicationInfo {
public:
    /// Sets what the program is. Called once at start-up, before anything reads the product's
    /// name, version or folders (the views those return end with the next call); forgets the
    /// device identifier read so far.
    static void Describe(ProductDescription description);

    /// What the program is, as last described.
    static const ProductDescription& Description() noexcept;

    /// The name of the identifier's file inside the data folder.
    static constexpr std::string_view DeviceIdFileName = "device-id";

    /// The platform the program was built for ("Linux", "Android", "Windows", "macOS", "iOS").
    static std::string_view Platform() noexcept;

    /// The program's version, such as "0.1.0" (`ProductDescription::Version`).
    static std::string_view Version() noexcept;

    /// The product's name (`ProductDescription::Name`).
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

    /// The data folder in use: the one set, else the description's data-folder variable, else
    /// its data folder's name in `$XDG_DATA_HOME`, else in `$HOME/.local/share`. Raises
    /// `util::InvalidOperationException` when none of them is known.
    static std::filesystem::path DataFolder();

    /// Whether `text` has the form of a device identifier (32 lowercase hexadecimal digits).
    static bool IsDeviceIdentifier(std::string_view text) noexcept;

    /// The assets folder the description names: its variable when set and not empty, else its
    /// assets folder, else `assets`.
    static std::filesystem::path AssetsFolder();
};

}  // namespace engine
