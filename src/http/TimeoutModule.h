#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Clock.h"
#include "engine/core/Engine.h"
#include "util/Event.h"

namespace http {

/// Raises `OnTick` whenever its owner wants time-dependent things checked.
class ITickProvider {
public:
    virtual ~ITickProvider() = default;
    virtual util::Event<>& OnTick() = 0;
};

/// Tells the current date and time.
class IDateProvider {
public:
    virtual ~IDateProvider() = default;
    virtual std::chrono::system_clock::time_point GetCurrentTime() = 0;
};

/// Watches for a span of inactivity: once `Timeout` milliseconds pass after `Start` (or the last
/// refresh), it stops and raises `OnTimeout`.
class ITimeoutModule {
public:
    virtual ~ITimeoutModule() = default;
    /// Raised once when the time-out is reached.
    virtual util::Event<>& OnTimeout() = 0;
    /// The span of inactivity, in milliseconds.
    virtual std::uint32_t Timeout() const = 0;
    virtual void SetTimeout(std::uint32_t milliseconds) = 0;
    /// True once the time-out was reached (checked against the clock first when active).
    virtual bool TimeoutReached() = 0;
    virtual bool Active() const = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;
};

/// A time-out checked on every tick of a tick provider against the time of a date provider.
/// Stops itself (and so lets go of the tick provider) when it fires and when it is destroyed.
class TimeoutModuleBase : public ITimeoutModule {
public:
    /// Absent providers raise `util::ArgumentNullException` ("tickProvider", "timeProvider").
    TimeoutModuleBase(std::shared_ptr<ITickProvider> tickProvider, std::shared_ptr<IDateProvider> timeProvider,
                      std::uint32_t timeout = 0);
    ~TimeoutModuleBase() override;
    TimeoutModuleBase(const TimeoutModuleBase&) = delete;
    TimeoutModuleBase& operator=(const TimeoutModuleBase&) = delete;

    util::Event<>& OnTimeout() override { return _onTimeout; }
    std::uint32_t Timeout() const override { return _timeout; }
    void SetTimeout(std::uint32_t milliseconds) override { _timeout = milliseconds; }
    bool TimeoutReached() override;
    bool Active() const override { return _active; }

    /// Starts counting from now; a module already active raises `util::InvalidOperationException`
    /// "TimeoutModule double start attempt".
    void Start() override;
    /// Stops counting; nothing happens when not active.
    void Stop() override;
    /// Stops and forgets that the time-out was reached.
    void Reset() override;

protected:
    virtual void StartInternal() {}
    virtual void StopInternal() {}

    /// Counts the span again from now (activity seen); raises `util::InvalidOperationException`
    /// "Try to update TimeoutModule in passive state" when not active.
    void UpdateTime();

private:
    void HandleTick();

    bool _timeoutRiched = false;
    std::chrono::system_clock::time_point _lastDateTime{};
    std::shared_ptr<ITickProvider> _tickProvider;
    std::shared_ptr<IDateProvider> _timeProvider;
    util::Event<> _onTimeout;
    std::uint32_t _timeout = 0;
    bool _active = false;
    std::optional<util::Event<>::SubscriptionId> _tickSubscription;
};

/// The plain time-out module.
class TimeoutModule : public TimeoutModuleBase {
public:
    using TimeoutModuleBase::TimeoutModuleBase;
};

/// Ticks once per frame of an engine, in its late step. The engine must outlive it.
class EngineFrameTickProvider final : public ITickProvider {
public:
    explicit EngineFrameTickProvider(engine::Engine& engine);
    ~EngineFrameTickProvider() override;
    EngineFrameTickProvider(const EngineFrameTickProvider&) = delete;
    EngineFrameTickProvider& operator=(const EngineFrameTickProvider&) = delete;

    util::Event<>& OnTick() override { return _onTick; }

private:
    engine::Engine& _engine;
    engine::FrameHook::Id _hook;
    util::Event<> _onTick;
};

/// The date and time of an engine clock (its `Now()`, as UTC). The clock must outlive it.
class ClockDateProvider final : public IDateProvider {
public:
    explicit ClockDateProvider(const engine::Clock& clock) : _clock(clock) {}
    std::chrono::system_clock::time_point GetCurrentTime() override { return _clock.Now().Utc; }

private:
    const engine::Clock& _clock;
};

}  // namespace http
