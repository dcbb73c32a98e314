#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <typeinfo>

#include "logging/LogManager.h"

namespace logging {

namespace detail {
/// The tag of a logger class: its unqualified name up to the first "Logger" (all of it when the
/// name has none), from the implementation's name of the type.
std::string LoggerTag(const std::type_info& type);
}  // namespace detail

/// A logger with a fixed tag, taken from the concrete logger's class name ("EngineLogger" logs as
/// "Engine"). Each concrete class `class XLogger : public Logger<XLogger>` has one instance,
/// made on first use; every operation ends in `LogManager::Instance().Log(Tag(), level, message)`.
template <class TLoggerType>
class Logger {
public:
    virtual ~Logger() = default;

    /// The tag, made by `GenerateTag` once (again only while it is empty).
    static const std::string& Tag() {
        Logger& self = Instance();
        if (self._cachedTag.empty()) self._cachedTag = self.GenerateTag();
        return self._cachedTag;
    }

    static void Log(LogLevel logLevel, const std::string& message) {
        LogManager::Instance().Log(Tag(), logLevel, message);
    }

    /// Logs `message` used as a format ("{0}" the first value) with `values`.
    template <class... Values>
    static void LogFormat(LogLevel logLevel, std::string_view message, const Values&... values) {
        Log(logLevel, fmt::vformat(message, fmt::make_format_args(values...)));
    }

    static void LogDebug(const std::string& message) { Log(LogLevel::Debug, message); }
    static void LogInfo(const std::string& message) { Log(LogLevel::Info, message); }
    static void LogWarning(const std::string& message) { Log(LogLevel::Warning, message); }
    static void LogError(const std::string& message) { Log(LogLevel::Error, message); }
    static void LogException(const std::string& message) { Log(LogLevel::Exception, message); }

    template <class... Values>
    static void LogDebugFormat(std::string_view message, const Values&... values) {
        LogFormat(LogLevel::Debug, message, values...);
    }
    template <class... Values>
    static void LogInfoFormat(std::string_view message, const Values&... values) {
        LogFormat(LogLevel::Info, message, values...);
    }
    template <class... Values>
    static void LogWarningFormat(std::string_view message, const Values&... values) {
        LogFormat(LogLevel::Warning, message, values...);
    }
    template <class... Values>
    static void LogErrorFormat(std::string_view message, const Values&... values) {
        LogFormat(LogLevel::Error, message, values...);
    }
    template <class... Values>
    static void LogExceptionFormat(std::string_view message, const Values&... values) {
        LogFormat(LogLevel::Exception, message, values...);
    }

protected:
    Logger() = default;

    /// The runtime class name up to the first "Logger".
    virtual std::string GenerateTag() const { return detail::LoggerTag(typeid(*this)); }

private:
    static Logger& Instance() {
        static TLoggerType instance;
        return instance;
    }

    std::string _cachedTag;
};

}  // namespace logging
