/*
 * Derives a logger's tag from its runtime type name, falling back to the raw name when demangling
 * fails.
 */
#include "logging/Logger.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace logging::detail {

std::string LoggerTag(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Template arguments go first, since a "::" inside them would otherwise be taken for the last
    // scope separator.
    if (const auto open = name.find('<'); open != std::string::npos) name.resize(open);
    if (const auto scope = name.rfind("::"); scope != std::string::npos) name.erase(0, scope + 2);
    if (const auto logger = name.find("Logger"); logger != std::string::npos) name.resize(logger);
    return name;
}

}  // namespace logging::detail
