#include "engine/core/ConsoleLog.h"

#include <cstdio>

#include "util/Errors.h"

namespace engine {

namespace {
bool g_echo = true;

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
}  // namespace

void ConsoleLog::Info(std::string_view message) { Write(LogType::Log, std::string(message)); }

void ConsoleLog::Warning(std::string_view message) { Write(LogType::Warning, std::string(message)); }

void ConsoleLog::Error(std::string_view message) { Write(LogType::Error, std::string(message)); }

void ConsoleLog::Exception(const std::exception_ptr& error, std::string_view context) {
    std::string message = util::ErrorMessage(error);
    if (!context.empty()) message = std::string(context) + ": " + message;
    Write(LogType::Exception, message);
}

ConsoleLog::MessageEvent& ConsoleLog::MessageReceived() {
    static MessageEvent event;
    return event;
}

void ConsoleLog::SetEcho(bool echo) noexcept { g_echo = echo; }

void ConsoleLog::Write(LogType type, const std::string& message) {
    if (g_echo) std::fprintf(stderr, "[%s] %s\n", Label(type), message.c_str());
    MessageReceived().Invoke(message, std::string(), type);
}

}  // namespace engine
