/*
 * Wraps loose arguments into a `LogEntry` and forwards it to the given manager. The exception and
 * crash shortcuts first render the error as text, then go through the typed `Send` overloads,
 * differing only in the type they pass. No state is kept, and the returned task is the manager's
 * own.
 */
#include "remotelog/VantixManagerExtensions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "remotelog/VantixConsts.h"
#include "util/Errors.h"

namespace remotelog {

namespace {

std::string ShortTypeName(const std::type_info& type) {
    int status = 0;
    // `__cxa_demangle` allocates its result with malloc, so it has to be released with `free`, not
    // `delete`.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    // When demangling fails, the raw type name is used, so there is still something to log.
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const std::size_t templateStart = name.find('<');
    // Searching back from the first "<" ignores separators inside template arguments:
    // "ns::Box<std::string>" becomes "Box<std::string>", not "string>". Without a "<" the search
    // starts at the end of the name.
    const std::size_t separator = name.rfind("::", templateStart);
    if (separator != std::string::npos) name.erase(0, separator + 2);
    return name;
}

// A `string_view` does not convert implicitly to `std::optional<std::string>`, so the constants
// are made into strings first.
std::string TypeOf(std::string_view type) { return std::string(type); }

}  // namespace

tasks::IKiwoTask<> VantixManagerExtensions::Send(IVantixManager& vantix, std::string log) {
    return vantix.Send(LogEntry(std::move(log)));
}

tasks::IKiwoTask<> VantixManagerExtensions::Send(IVantixManager& vantix, std::string log, LogParameters args) {
    return vantix.Send(LogEntry(std::move(log), std::move(args)));
}

tasks::IKiwoTask<> VantixManagerExtensions::Send(IVantixManager& vantix, std::string log, const Map& args) {
    return vantix.Send(LogEntry(std::move(log), args));
}

tasks::IKiwoTask<> VantixManagerExtensions::Send(IVantixManager& vantix, std::optional<std::string> logType,
                                                 std::string log) {
    return vantix.Send(LogEntry(std::move(logType), std::move(log)));
}

tasks::IKiwoTask<> VantixManagerExtensions::Send(IVantixManager& vantix, std::optional<std::string> logType,
                                                 std::string log, LogParameters args) {
    return vantix.Send(LogEntry(std::move(logType), std::move(log), std::move(args)));
}

tasks::IKiwoTask<> VantixManagerExtensions::Send(IVantixManager& vantix, std::optional<std::string> logType,
                                                 std::string log, const Map& args) {
    return vantix.Send(LogEntry(std::move(logType), std::move(log), args));
}

tasks::IKiwoTask<> VantixManagerExtensions::SendException(IVantixManager& vantix, const std::exception_ptr& exception,
                                                          LogParameters args) {
    // An empty `exception` throws from `GetLogFromException` before anything reaches the manager,
    // instead of giving a failed task.
    return Send(vantix, TypeOf(VantixConsts::ExceptionLogType), GetLogFromException(exception), std::move(args));
}

tasks::IKiwoTask<> VantixManagerExtensions::SendException(IVantixManager& vantix, const std::exception_ptr& exception,
                                                          const Map& args) {
    return Send(vantix, TypeOf(VantixConsts::ExceptionLogType), GetLogFromException(exception), args);
}

tasks::IKiwoTask<> VantixManagerExtensions::SendCrash(IVantixManager& vantix, const std::exception_ptr& exception,
                                                      LogParameters args) {
    return Send(vantix, TypeOf(VantixConsts::CrashLogType), GetLogFromException(exception), std::move(args));
}

tasks::IKiwoTask<> VantixManagerExtensions::SendCrash(IVantixManager& vantix, const std::exception_ptr& exception,
                                                      const Map& args) {
    return Send(vantix, TypeOf(VantixConsts::CrashLogType), GetLogFromException(exception), args);
}

std::string VantixManagerExtensions::GetLogFromException(const std::exception_ptr& exception) {
    if (!exception) throw util::ArgumentNullException("exception");
    std::string name;
    std::string message;
    try {
        // Rethrowing is how the object behind an `exception_ptr` is reached; each handler below
        // then sees the original error.
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        // `typeid` on a reference to a polymorphic class gives the dynamic type, so a caught
        // `VantixSendException` is named as such and not as "exception".
        name = ShortTypeName(typeid(error));
        message = error.what();
    } catch (...) {
        // Errors not derived from `std::exception` land here, and their type can be asked for only
        // while the handler runs. A thrown int is named "int".
        const std::type_info* type = abi::__cxa_current_exception_type();
        name = type ? ShortTypeName(*type) : "unknown";
        message = util::ErrorMessage(exception);
    }
    // A `std::runtime_error` with the message "disk full" gives "runtime_error: disk full ", then
    // the stack trace line.
    return name + ": " + message + " \nStackTrace is null";
}

}  // namespace remotelog
