#pragma once

#include <chrono>
#include <mutex>
#include <utility>

#include "services/Service.h"
#include "services/TestModes.h"

namespace services {

/// A local service whose settings (`TSettings`, with an answer `mode` and a slow mode's `delay`)
/// can change while it serves, and whose slow answers end at once when the host stops. The
/// services derive from it and check the rest of their settings themselves. Thread-safe.
template <class TSettings>
class TestModeService : public IService {
public:
    /// The answer modes of the service.
    using AnswerMode = decltype(TSettings::mode);

    /// Lets slow answers wait again after a restart.
    void Started() override { _slowWait.Started(); }
    /// Ends the waits of slow answers at once.
    void Stopping() override { _slowWait.Stopping(); }

    /// A copy of the current settings.
    TSettings Settings() const {
        std::lock_guard lock(_mutex);
        return _settings;
    }
    /// Sets the answer mode.
    void SetMode(AnswerMode mode) {
        std::lock_guard lock(_mutex);
        _settings.mode = mode;
    }
    /// The answer mode.
    AnswerMode Mode() const {
        std::lock_guard lock(_mutex);
        return _settings.mode;
    }
    /// Sets the slow mode's delay; negative values raise `UsageError`.
    void SetDelay(std::chrono::milliseconds delay) {
        CheckDelay(delay);
        std::lock_guard lock(_mutex);
        _settings.delay = delay;
    }

protected:
    explicit TestModeService(TSettings settings) : _settings(std::move(settings)) {}

    /// Guards `_settings`.
    mutable std::mutex _mutex;
    TSettings _settings;
    /// The wait of the slow mode.
    StoppableDelay _slowWait;
};

}  // namespace services
