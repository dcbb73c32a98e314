#include "progression/EulaEndpoints.h"

#include <cstdlib>

#include "config/ConfigEndpoints.h"
#include "engine/core/ConsoleLog.h"

namespace progression {

namespace {

/// The value of `variable` as an endpoint, `fallback` when it is unset or empty; a value of the
/// wrong form is reported and ignored.
std::string Setting(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return std::string(fallback);
    // The same form as the configuration server's addresses.
    if (auto endpoint = config::ConfigEndpoints::Normalize(value)) return *std::move(endpoint);
    engine::ConsoleLog::Warning(std::string(variable) + " is not an http or https scheme and host ('" + value +
                                "'); using " + std::string(fallback));
    return std::string(fallback);
}

}  // namespace

EulaEndpoints EulaEndpoints::FromEnvironment() {
    EulaEndpoints endpoints;
    endpoints.Development = Setting(DevelopmentVariable, DefaultDevelopment);
    endpoints.Production = Setting(ProductionVariable, DefaultProduction);
    return endpoints;
}

const EulaEndpoints& EulaEndpoints::Current() {
    if (const EulaEndpoints* installed = util::Ambient<const EulaEndpoints>::Installed()) return *installed;
    static const EulaEndpoints fromEnvironment = FromEnvironment();
    return fromEnvironment;
}

}  // namespace progression
