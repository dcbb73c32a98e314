#pragma once

#include "logging/Logger.h"

namespace logging {

/// The logger of the engine console's messages (tag "Engine").
class EngineLogger final : public Logger<EngineLogger> {};

}  // namespace logging
