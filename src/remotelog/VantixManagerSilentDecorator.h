#pragma once

#include <memory>

#include "remotelog/IVantixManager.h"

namespace remotelog {

/// A manager whose sends never fail: both operations wait for the wrapped manager and resolve
/// whatever its outcome, an error raised by it at once included.
class VantixManagerSilentDecorator : public IVantixManager {
public:
    /// Raises `util::ArgumentNullException` naming "vantix" when absent.
    explicit VantixManagerSilentDecorator(std::shared_ptr<IVantixManager> vantix);

    tasks::IKiwoTask<> Send(const LogEntry& entry) override;
    tasks::IKiwoTask<> Send(const std::vector<std::uint8_t>& logBody, const std::optional<std::string>& logType,
                            const std::optional<std::string>& uid) override;

private:
    std::shared_ptr<IVantixManager> _vantix;
};

}  // namespace remotelog
