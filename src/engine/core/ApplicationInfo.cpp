/*
 * Keeps the process-wide facts about the running product and works out its folders and device
 * identifier from them. Describe fills the product description at start-up; most accessors then
 * read it without a lock, so it must be complete before other threads run. The data folder
 * override and the cached identifier are guarded by g_mutex. DeviceUniqueIdentifier answers from
 * the cache, else from the file in the data folder, else makes an identifier and saves it.
 * Changing the description or the folder empties the cache.
 */
#include "engine/core/ApplicationInfo.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/core/ConsoleLog.h"
#include "util/Errors.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace engine {

namespace {

#if defined(__ANDROID__)
// Tested before __linux__, which Android compilers define too; in the other order Android would be
// reported as Linux.
constexpr std::string_view PlatformName = "Android";
#elif defined(__linux__)
constexpr std::string_view PlatformName = "Linux";
#elif defined(_WIN32)
constexpr std::string_view PlatformName = "Windows";
#elif defined(__APPLE__) && TARGET_OS_IPHONE
constexpr std::string_view PlatformName = "iOS";
#elif defined(__APPLE__)
constexpr std::string_view PlatformName = "macOS";
#else
constexpr std::string_view PlatformName = "Unknown";
#endif

#ifdef NDEBUG
constexpr bool BuiltForDevelopment = false;
#else
constexpr bool BuiltForDevelopment = true;
#endif

std::atomic<bool> g_development{false};

ProductDescription g_description;  // set at start-up, before other threads read it

std::mutex g_mutex;
std::filesystem::path g_folder;           // guarded by g_mutex; empty: the default
std::optional<std::string> g_identifier;  // guarded by g_mutex

// An unset variable and an empty one look the same to callers, so both fall through to the next
// choice.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    // Holds the strings that `entry` points into, so pw_dir is copied into the result before the
    // buffer goes. A user without an entry gives 0 with `found` null, which is why both are
    // tested.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// Runs with g_mutex held by its callers, so it must not lock that mutex itself. Nothing is created
// or checked on disk here.
std::filesystem::path DefaultDataFolder() {
    const ProductDescription& product = g_description;
    if (!product.DataFolderVariable.empty()) {
        if (std::string own = Environment(product.DataFolderVariable.c_str()); !own.empty()) return own;
    }
    if (!product.DataFolderName.empty()) {
        // Relative values of XDG_DATA_HOME are invalid and ignored.
        if (std::string xdg = Environment("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') {
            return std::filesystem::path(xdg) / product.DataFolderName;
        }
        if (std::string home = HomeFolder(); !home.empty()) {
            return std::filesystem::path(home) / ".local" / "share" / product.DataFolderName;
        }
    }
    // Names just the variables that would help. With the variable "GAME_DATA" and a folder name
    // the hint is "set GAME_DATA, XDG_DATA_HOME or HOME"; without the variable it is "set
    // XDG_DATA_HOME or HOME".
    std::string hint = product.DataFolderVariable.empty() ? "" : "set " + product.DataFolderVariable;
    if (!product.DataFolderName.empty()) hint += (hint.empty() ? "set " : ", ") + std::string("XDG_DATA_HOME or HOME");
    throw util::InvalidOperationException("No folder for application data: " +
                                          (hint.empty() ? std::string("the product names none") : hint));
}

std::optional<std::string> ReadIdentifier(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // A stored identifier takes 33 bytes, 32 digits and a newline. The spare room lets an overlong
    // file show itself: 40 digits are read as 40 and refused, not cut to a valid 32.
    char buffer[64];
    in.read(buffer, sizeof buffer);
    std::string_view text(buffer, static_cast<std::size_t>(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    if (!ApplicationInfo::IsDeviceIdentifier(text)) return std::nullopt;
    return std::string(text);
}

std::string NewIdentifier() {
    std::random_device device;
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // Four numbers of eight digits make 32. The zero padding keeps the length: 0x2a becomes
        // "0000002a", where a bare "2a" would make IsDeviceIdentifier refuse the text on the next
        // run.
        text += fmt::format("{:08x}", static_cast<std::uint32_t>(device()));
    }
    return text;
}

std::string ErrnoText(int error) { return std::system_category().message(error); }

// Writes `text` to `file` so that readers see the old content or the whole new one, never a
// part: into a fresh file of the same folder, flushed to disk, then renamed over `file`.
void WriteAtomically(const std::filesystem::path& file, const std::string& text) {
    const std::filesystem::path folder = file.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error(fmt::format("cannot create the folder: {}", error.message()));

    // In the same folder because rename cannot cross file systems. The process id and random part
    // keep concurrent writers apart, and O_EXCL makes the open fail rather than reuse an existing
    // file.
    const std::filesystem::path temporary =
        folder / fmt::format(".{}.{}.{:08x}.tmp", file.filename().string(), getpid(), std::random_device()());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int failure = errno;
        throw std::runtime_error(fmt::format("cannot create {}: {}", temporary.string(), ErrnoText(failure)));
    }

    std::size_t written = 0;
    int failure = 0;
    while (written < text.size()) {
        // A write may take fewer bytes than asked: if 20 of 33 go out, the next round sends the
        // other 13.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file. After a failure the later steps are skipped, except close, and the first
    // error is the one reported.
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0 && std::rename(temporary.c_str(), file.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        throw std::runtime_error(ErrnoText(failure));
    }

    // Make the rename itself durable; a failure here loses nothing that is not already written.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

std::string_view ApplicationInfo::Platform() noexcept { return PlatformName; }

void ApplicationInfo::Describe(ProductDescription description) {
    // The lock is for g_identifier and for DataFolder and DeviceUniqueIdentifier, which read the
    // description under it. The identifier is dropped because a new description can move the
    // default data folder.
    std::lock_guard lock(g_mutex);
    g_description = std::move(description);
    g_identifier.reset();
}

const ProductDescription& ApplicationInfo::Description() noexcept { return g_description; }

std::string_view ApplicationInfo::Version() noexcept { return g_description.Version; }

std::string_view ApplicationInfo::ProductName() noexcept { return g_description.Name; }

std::filesystem::path ApplicationInfo::AssetsFolder() {
    const ProductDescription& product = g_description;
    if (!product.AssetsVariable.empty()) {
        if (std::string own = Environment(product.AssetsVariable.c_str()); !own.empty()) return own;
    }
    return product.AssetsFolder.empty() ? std::filesystem::path("assets") : product.AssetsFolder;
}

bool ApplicationInfo::IsDevelopmentBuild() noexcept {
    // Relaxed order is enough, as the flag publishes no other data.
    return BuiltForDevelopment || g_development.load(std::memory_order_relaxed);
}

void ApplicationInfo::SetDevelopmentBuild(bool development) noexcept {
    g_development.store(development, std::memory_order_relaxed);
}

bool ApplicationInfo::IsDeviceIdentifier(std::string_view text) noexcept {
    if (text.size() != 32) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string ApplicationInfo::DeviceUniqueIdentifier() {
    std::string warning;
    std::string identifier;
    {
        // Held through reading and writing the file, so two threads making the first call cannot
        // each create an identifier.
        std::lock_guard lock(g_mutex);
        if (g_identifier) return *g_identifier;

        // Outside the try block: when no data folder is known the exception reaches the caller and
        // nothing is cached.
        const std::filesystem::path file = (g_folder.empty() ? DefaultDataFolder() : g_folder) / DeviceIdFileName;
        if (auto stored = ReadIdentifier(file)) {
            identifier = std::move(*stored);
        } else {
            identifier = NewIdentifier();
            try {
                WriteAtomically(file, identifier + "\n");
            } catch (const std::exception& e) {
                warning = fmt::format("Could not save the device identifier to {}: {}; it serves this run only",
                                      file.string(), e.what());
            }
        }
        // Cached even if saving failed, so later calls return the same value without repeating the
        // warning.
        g_identifier = identifier;
    }
    // Logged outside the lock: a log subscriber may ask for the identifier.
    if (!warning.empty()) ConsoleLog::Warning(warning);
    // The local copy is returned because another thread may have reset g_identifier since the lock
    // was released.
    return identifier;
}

void ApplicationInfo::SetDataFolder(std::filesystem::path folder) {
    std::lock_guard lock(g_mutex);
    g_folder = std::move(folder);
    g_identifier.reset();
}

std::filesystem::path ApplicationInfo::DataFolder() {
    std::lock_guard lock(g_mutex);
    return g_folder.empty() ? DefaultDataFolder() : g_folder;
}

}  // namespace engine
