/*
 * Checks a web address and starts an external program with it, without waiting for that program.
 * Open first collects children left from earlier calls, then IsAllowed judges the address from the
 * outside in: bytes, scheme, authority, host and port. An accepted address goes to posix_spawnp as
 * a single argument, and a detached thread waits for the child. If that thread cannot be started,
 * the process id stays in g_uncollected, which calls share without a lock.
 */
#include "engine/app/WebPageOpener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "engine/core/ConsoleLog.h"

extern char** environ;

namespace engine {

namespace {

std::string g_program;

// Children whose collector thread could not be started; collected by later calls.
std::vector<pid_t> g_uncollected;

bool IsAlphaNumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) return false;
    }
    return true;
}

bool IsPort(std::string_view text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsHostName(std::string_view host) {
    bool hasAlphaNumeric = false;
    for (const char c : host) {
        if (IsAlphaNumeric(c)) {
            hasAlphaNumeric = true;
        } else if (c != '-' && c != '.' && c != '_' && c != '~' && c != '%') {
            return false;
        }
    }
    return hasAlphaNumeric;
}

bool IsAuthority(std::string_view authority) {
    // User names and passwords in a link ("https://bank.com@evil.example") only serve to mislead.
    if (authority.find('@') != std::string_view::npos) return false;
    if (!authority.empty() && authority.front() == '[') {
        // For "[::1]:8080" the bracket closes at index 4, so the address is "::1", the rest
        // ":8080" and the port "8080". A close at index 1 means empty brackets.
        const auto close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        const std::string_view address = authority.substr(1, close - 1);
        const bool addressOk =
            std::all_of(address.begin(), address.end(), [](char c) { return IsHexDigit(c) || c == ':' || c == '.'; });
        const std::string_view after = authority.substr(close + 1);
        return addressOk && (after.empty() || (after.front() == ':' && IsPort(after.substr(1))));
    }
    // The first colon splits host from port, so an IPv6 address without brackets is refused: "::1"
    // gives an empty host.
    const auto colon = authority.find(':');
    if (colon == std::string_view::npos) return IsHostName(authority);
    return IsHostName(authority.substr(0, colon)) && IsPort(authority.substr(colon + 1));
}

// The address as it may appear in a log line: control bytes escaped, long ones shortened.
std::string Printable(std::string_view url) {
    // Counts bytes of the address, not of the result: 200 escaped bytes give 800 characters, plus
    // the dots when more follow.
    constexpr std::size_t Limit = 200;
    std::string text;
    for (std::size_t i = 0; i < url.size() && i < Limit; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c < 0x20 || c >= 0x7f) {
            text += fmt::format("\\x{:02x}", c);
        } else {
            text += static_cast<char>(c);
        }
    }
    if (url.size() > Limit) text += "...";
    return text;
}

void CollectFinished() {
    std::erase_if(g_uncollected, [](pid_t pid) {
        // With WNOHANG a running child gives 0 and stays in the list. A collected child gives its
        // pid and is dropped, as is one whose wait fails with an error other than EINTR, such as
        // ECHILD, because asking again could not help.
        const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
        return result == pid || (result < 0 && errno != EINTR);
    });
}

// Collects the child when it ends, without making the caller wait for it.
void CollectLater(pid_t pid) {
    try {
        // The thread takes a copy of pid because it outlives this call. It has to be detached,
        // since destroying a joinable std::thread ends the program.
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        g_uncollected.push_back(pid);
    }
}

}  // namespace

bool WebPageOpener::IsAllowed(std::string_view url) noexcept {
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) return false;
    }
    const auto separator = url.find("://");
    if (separator == std::string_view::npos) return false;
    const std::string_view scheme = url.substr(0, separator);
    if (!EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https")) return false;
    const std::string_view rest = url.substr(separator + 3);
    return IsAuthority(rest.substr(0, rest.find_first_of("/?#")));
}

bool WebPageOpener::Open(std::string_view url) {
    CollectFinished();
    if (!IsAllowed(url)) {
        ConsoleLog::Warning(fmt::format(
            "Refused to open the web page '{}': only http and https addresses with a host are opened", Printable(url)));
        return false;
    }

    std::string program = OpenerProgram();
    // A string_view need not end in a null byte and argv wants writable pointers, hence the
    // copies, which must live until posix_spawnp returns.
    std::string address(url);
    char* argv[] = {program.data(), address.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The browser gets none of the game's files and sockets.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals survive an exec, so the child is given an empty mask and default
    // handling, whatever the game has set for itself.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    // Its own session: stopping the game from its terminal leaves the browser open.
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    // The error number is the return value, not errno, and is what the message below is made from.
    const int result = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    if (result != 0) {
        ConsoleLog::Error(fmt::format("Could not start the web page opener '{}' for '{}': {}", program, Printable(url),
                                      std::system_category().message(result)));
        return false;
    }
    CollectLater(pid);
    return true;
}

void WebPageOpener::SetOpenerProgram(std::string program) { g_program = std::move(program); }

std::string WebPageOpener::OpenerProgram() { return g_program.empty() ? std::string(DefaultOpenerProgram) : g_program; }

}  // namespace engine
