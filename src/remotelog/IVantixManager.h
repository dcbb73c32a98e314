#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "remotelog/LogEntry.h"
#include "tasks/IKiwoTask.h"

namespace remotelog {

/// Sends logs to the remote log service.
class IVantixManager {
public:
    virtual ~IVantixManager() = default;
    /// Sends an entry: its header and text as the body, its type as "type" and the value of its
    /// "uid" pair as "uid". The task resolves once the service accepted it.
    virtual tasks::IKiwoTask<> Send(const LogEntry& entry) = 0;
    /// Sends a ready body as it is.
    virtual tasks::IKiwoTask<> Send(const std::vector<std::uint8_t>& logBody, const std::optional<std::string>& logType,
                                    const std::optional<std::string>& uid) = 0;
};

/// Delivers log bodies to the remote log service.
class IVantixBackend {
public:
    virtual ~IVantixBackend() = default;
    /// The characters removed from every text body.
    virtual std::vector<char32_t> GetFrobiddenSymbols() const = 0;
    /// Cleans, limits and delivers a text body.
    virtual tasks::IKiwoTask<> Send(const std::string& project, const std::string& logBody,
                                    const std::optional<std::string>& logType, const std::optional<std::string>& uid,
                                    const std::optional<std::string>& version) = 0;
    /// Delivers a byte body (limited, not cleaned).
    virtual tasks::IKiwoTask<> Send(const std::string& project, const std::vector<std::uint8_t>& logBody,
                                    const std::optional<std::string>& logType, const std::optional<std::string>& uid,
                                    const std::optional<std::string>& version) = 0;
};

}  // namespace remotelog
