#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "http/HttpResponse.h"

namespace logging {

/// How the logging connection writes responses.
struct HttpLoggerSettings {
    /// Bodies longer than this many characters are logged by their length only.
    std::int32_t MaxResponseLength = std::numeric_limits<std::int32_t>::max();
    /// When set and true for a response, its body is logged by its length only.
    std::function<bool(const http::HttpResponse&)> ShouldSuppressBodyPredicate;
};

}  // namespace logging
