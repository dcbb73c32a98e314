#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>

#include "remotelog/IVantixManager.h"

namespace remotelog {

/// Shortcuts on any manager: each builds a `LogEntry` and sends it.
struct VantixManagerExtensions {
    using Map = std::map<std::string, std::string>;

    /// An entry of no type.
    static tasks::IKiwoTask<> Send(IVantixManager& vantix, std::string log);
    static tasks::IKiwoTask<> Send(IVantixManager& vantix, std::string log, LogParameters args);
    static tasks::IKiwoTask<> Send(IVantixManager& vantix, std::string log, const Map& args);
    /// An entry of a type.
    static tasks::IKiwoTask<> Send(IVantixManager& vantix, std::optional<std::string> logType, std::string log);
    static tasks::IKiwoTask<> Send(IVantixManager& vantix, std::optional<std::string> logType, std::string log,
                                   LogParameters args);
    static tasks::IKiwoTask<> Send(IVantixManager& vantix, std::optional<std::string> logType, std::string log,
                                   const Map& args);

    /// An entry of type "exception" whose text is `GetLogFromException(exception)`.
    static tasks::IKiwoTask<> SendException(IVantixManager& vantix, const std::exception_ptr& exception,
                                            LogParameters args = {});
    static tasks::IKiwoTask<> SendException(IVantixManager& vantix, const std::exception_ptr& exception,
                                            const Map& args);
    /// An entry of type "crash" whose text is `GetLogFromException(exception)`.
    static tasks::IKiwoTask<> SendCrash(IVantixManager& vantix, const std::exception_ptr& exception,
                                        LogParameters args = {});
    static tasks::IKiwoTask<> SendCrash(IVantixManager& vantix, const std::exception_ptr& exception, const Map& args);

    /// The error's class name without namespaces, ": ", its message and one blank, then "\n" and
    /// its stack trace; C++ errors carry none, so "\nStackTrace is null" follows instead. An
    /// empty pointer raises `util::ArgumentNullException` naming "exception".
    static std::string GetLogFromException(const std::exception_ptr& exception);
};

}  // namespace remotelog
