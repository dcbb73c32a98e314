/*
 * Measures inactivity by comparing a date provider's time with the moment of the last start or
 * refresh, on the ticks of a tick provider. Start records that moment and subscribes; each tick
 * goes to HandleTick, which stops the module and raises the time-out event once the span has
 * passed. The frame tick provider at the end raises such ticks from an engine's late hook for as
 * long as it lives.
 */
#include "http/TimeoutModule.h"

#include "util/Errors.h"

namespace http {

TimeoutModuleBase::TimeoutModuleBase(std::shared_ptr<ITickProvider> tickProvider,
                                     std::shared_ptr<IDateProvider> timeProvider, std::uint32_t timeout)
    : _tickProvider(std::move(tickProvider)), _timeProvider(std::move(timeProvider)), _timeout(timeout) {
    if (!_tickProvider) throw util::ArgumentNullException("tickProvider");
    if (!_timeProvider) throw util::ArgumentNullException("timeProvider");
}

TimeoutModuleBase::~TimeoutModuleBase() {
    // The tick provider may outlive the module: its handler must not call into a dead object.
    if (_tickSubscription) _tickProvider->OnTick().Unsubscribe(*_tickSubscription);
}

void TimeoutModuleBase::Start() {
    if (_active) throw util::InvalidOperationException("TimeoutModule double start attempt");
    _timeoutRiched = false;
    _active = true;
    _lastDateTime = _timeProvider->GetCurrentTime();
    StartInternal();
    _tickSubscription = _tickProvider->OnTick().Subscribe([this] { HandleTick(); });
}

void TimeoutModuleBase::HandleTick() {
    if (!_active) return;  // a tick already under way when the module stopped
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(_timeProvider->GetCurrentTime() - _lastDateTime);
    // The exact millisecond counts as reached: with a timeout of 5000, an elapsed 4999 returns
    // here and 5000 goes on.
    if (elapsed.count() < static_cast<std::int64_t>(_timeout)) return;
    // Stopping comes before the event, so a handler finds the module inactive and may call Start
    // again without the double start error.
    Stop();
    _timeoutRiched = true;
    _onTimeout.Invoke();
}

bool TimeoutModuleBase::TimeoutReached() {
    // Does not wait for the next tick, so this query can itself stop the module and raise the
    // time-out event before it returns.
    if (_active) HandleTick();
    return _timeoutRiched;
}

void TimeoutModuleBase::Stop() {
    if (!_active) return;
    _active = false;
    if (_tickSubscription) {
        _tickProvider->OnTick().Unsubscribe(*_tickSubscription);
        _tickSubscription.reset();
    }
    StopInternal();
}

void TimeoutModuleBase::Reset() {
    if (_active) Stop();
    _timeoutRiched = false;
}

void TimeoutModuleBase::UpdateTime() {
    if (!_active) throw util::InvalidOperationException("Try to update TimeoutModule in passive state");
    _lastDateTime = _timeProvider->GetCurrentTime();
}

EngineFrameTickProvider::EngineFrameTickProvider(engine::Engine& engine)
    : _engine(engine), _hook(engine.LateHook().Add([this] { _onTick.Invoke(); })) {}

EngineFrameTickProvider::~EngineFrameTickProvider() { _engine.LateHook().Remove(_hook); }

}  // namespace http
