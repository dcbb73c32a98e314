/*
 * Writes log lines to standard error and passes them to subscribers, with a readable stack trace
 * for the severe kinds. The public logging calls prepare a message and, if someone will receive
 * it, a trace, then go through `Write`, which echoes first and delivers second. A per-thread flag
 * marks delivery in progress and stops a subscriber that logs from causing endless recursion.
 * Trace text comes from glibc's symbol strings, rearranged and demangled one frame at a time.
 */
#include "engine/core/ConsoleLog.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/core/MainThread.h"
#include "util/Errors.h"

namespace engine {

namespace {
bool g_echo = true;

// Set while subscribers run on this thread; lines logged meanwhile are only echoed.
thread_local bool t_delivering = false;

// Holds the delivery flag for one scope, so it is cleared on an exception too. It clears the flag
// instead of restoring an earlier value, which is enough because `Write` returns before making a
// second guard while one is active.
class DeliveryGuard {
public:
    DeliveryGuard() noexcept { t_delivering = true; }
    ~DeliveryGuard() { t_delivering = false; }
    DeliveryGuard(const DeliveryGuard&) = delete;
    DeliveryGuard& operator=(const DeliveryGuard&) = delete;
};

const char* Label(LogType type) {
    switch (type) {
        case LogType::Error: return "error";
        case LogType::Assert: return "assert";
        case LogType::Warning: return "warning";
        case LogType::Log: return "info";
        case LogType::Exception: return "exception";
    }
    return "log";
}

void Echo(LogType type, std::string_view message) {
    const std::string time = ConsoleLog::FormatTime(MainThread::CurrentClock().Now());
    // The precision argument bounds the read, since a `string_view` need not end in a null
    // character.
    std::fprintf(stderr, "%s [%s] %.*s\n", time.c_str(), Label(type), static_cast<int>(message.size()), message.data());
}

std::string_view BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Returns the name unchanged when it is not a mangled C++ name, as with a plain C function such as
// `main`. The demangler allocates its result with `malloc`, hence the copy and the `free`.
std::string Demangle(const std::string& name) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) return name;
    std::string result(demangled);
    std::free(demangled);
    return result;
}

// glibc writes a frame as "module(symbol+0xoffset) [0xaddress]", with the symbol or the whole
// parenthesis left out when unknown. Turns it into "symbol+0xoffset (module)" or
// "module+0xoffset"; anything else is kept as it is.
std::string FormatFrame(std::string_view raw) {
    const auto open = raw.find('(');
    const auto close = raw.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::string(raw);
    }
    // For example, `/opt/bin/app(_Z3foov+0x1a) [0x55]` gives the module `app`, the name `_Z3foov`
    // and the offset `+0x1a`, and ends as `foo()+0x1a (app)`. With `(+0x1a)` the name is empty and
    // the result is `app+0x1a`; with `()` the raw text is returned.
    const std::string_view module = BaseName(raw.substr(0, open));
    const std::string_view inside = raw.substr(open + 1, close - open - 1);
    const auto plus = inside.rfind('+');
    const std::string_view name = inside.substr(0, plus == std::string_view::npos ? inside.size() : plus);
    const std::string_view offset = plus == std::string_view::npos ? std::string_view() : inside.substr(plus);
    if (name.empty()) {
        if (offset.empty()) return std::string(raw);
        return std::string(module) + std::string(offset);
    }
    return Demangle(std::string(name)) + std::string(offset) + " (" + std::string(module) + ")";
}
}  // namespace

// Must not be inlined: the return address has to lead into the function that called this one, and
// the fallback below counts on this function having a frame of its own.
[[gnu::noinline]] std::string ConsoleLog::StackTrace(int skipFrames) {
    constexpr int Capacity = 64;
    // Frames above the caller's are usually just this function, but a wrapper of `backtrace`
    // (a sanitizer's, for one) adds its own; the caller is found by its return address.
    constexpr int Spare = 4;
    // Keeps the sum below small and positive. With `skipFrames` at 1 it asks for 1 + 4 + 1 + 8 =
    // 14 frames, and larger requests stop at the array's 64.
    skipFrames = std::clamp(skipFrames, 0, Capacity);
    void* const caller = __builtin_return_address(0);
    void* frames[Capacity];
    const int count = backtrace(frames, std::min(Capacity, 1 + Spare + skipFrames + MaxStackFrames));
    // The fallback when the return address is not found among the frames: only this function's own
    // frame is left out.
    int first = 1;
    for (int i = 0; i < count; ++i) {
        if (frames[i] == caller) {
            first = i;
            break;
        }
    }
    first += skipFrames;
    if (count <= first) return {};
    const int kept = std::min(count - first, MaxStackFrames);

    // All strings share one allocated block, so a single `free` releases them. The result is null
    // when that allocation fails, and the loop then prints bare addresses.
    char** symbols = backtrace_symbols(frames + first, kept);
    std::string text;
    for (int i = 0; i < kept; ++i) {
        if (i > 0) text += '\n';
        if (symbols != nullptr) {
            text += FormatFrame(symbols[i]);
        } else {
            char address[32];
            std::snprintf(address, sizeof address, "%p", frames[first + i]);
            text += address;
        }
    }
    std::free(symbols);
    return text;
}

std::string ConsoleLog::FormatTime(const LocalDateTime& time) {
    using namespace std::chrono;
    const auto local = floor<milliseconds>(time.Local());
    // Subtracting the start of the day leaves the time since local midnight; 65.007 seconds after
    // it prints as `00:01:05.007`.
    const hh_mm_ss<milliseconds> clock(local - floor<days>(local));
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
                  static_cast<int>(clock.subseconds().count()));
    return text;
}

void ConsoleLog::Info(std::string_view message) { Write(LogType::Log, message, {}); }

void ConsoleLog::Warning(std::string_view message) { Write(LogType::Warning, message, {}); }

void ConsoleLog::Error(std::string_view message) {
    // Skipping one frame drops this function, so the trace starts at the code that logged the
    // error.
    Write(LogType::Error, message, WantsStackTrace() ? StackTrace(1) : std::string());
}

void ConsoleLog::Assert(std::string_view message) {
    Write(LogType::Assert, message, WantsStackTrace() ? StackTrace(1) : std::string());
}

void ConsoleLog::Exception(const std::exception_ptr& error, std::string_view context) {
    std::string message = util::ErrorMessage(error);
    if (!context.empty()) message = std::string(context) + ": " + message;
    Write(LogType::Exception, message, WantsStackTrace() ? StackTrace(1) : std::string());
}

ConsoleLog::MessageEvent& ConsoleLog::MessageReceived() {
    static MessageEvent event;
    return event;
}

void ConsoleLog::SetEcho(bool echo) noexcept { g_echo = echo; }

// Spares the cost of capturing a trace that `Write` would not deliver; its conditions must match
// the early return there.
bool ConsoleLog::WantsStackTrace() noexcept { return !t_delivering && MessageReceived().Count() != 0; }

void ConsoleLog::Write(LogType type, std::string_view message, const std::string& stackTrace) {
    if (g_echo) Echo(type, message);
    if (t_delivering || MessageReceived().Count() == 0) return;

    DeliveryGuard guard;
    try {
        MessageReceived().Invoke(std::string(message), stackTrace, type);
    } catch (...) {
        if (g_echo) {
            // Calls `Echo` directly, so the report of a failed subscriber is not sent to
            // subscribers.
            Echo(LogType::Error, "A console log subscriber failed: " + util::ErrorMessage(std::current_exception()));
        }
    }
}

}  // namespace engine
