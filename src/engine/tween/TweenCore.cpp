/*
 * Runs the life of a tween: waiting, running, then completed or killed. Seek takes an absolute
 * position that includes the delay, calls Begin once when the delay is over, works out the loop
 * and renders it through the subclass. Finish jumps to the end and fires the callbacks, while Kill
 * stops without them. Rewind makes a started tween playable again unless it was killed.
 */
#include "engine/tween/TweenCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/tween/TargetLink.h"

namespace engine::tween::detail {

TweenCore::TweenCore(float loopSeconds, Ease easing) : LoopSeconds(loopSeconds), Easing(easing) {}

bool TweenCore::TargetAlive() const {
    if (!_life) return true;
    // The flag first: only a live object may be asked whether it is marked.
    if (!*_life || _linked->IsDestroyed()) return false;
    return !_component || !_component->IsDestroyed();
}

void TweenCore::LinkTo(GameObject& object) {
    _linked = &object;
    // An object already marked destroyed gets a fixed false flag instead of a new component.
    _life = object.IsDestroyed() ? std::make_shared<const bool>(false) : TargetLink::LifeOf(object);
}

double TweenCore::FullDuration() const {
    if (Loops < 0) return std::numeric_limits<double>::infinity();
    // The delay counts once, not per loop: 1 second of delay and 3 loops of 2 seconds make 7.
    return static_cast<double>(Delay) + static_cast<double>(LoopSeconds) * Loops;
}

double TweenCore::Elapsed() const { return std::clamp(_position - Delay, 0.0, FullDuration() - Delay); }

float TweenCore::Progress(double seconds) const {
    // A zero-length tween is at its end at once; this also avoids dividing by zero.
    if (LoopSeconds <= 0.0f) return 1.0f;
    return Evaluate(Easing, static_cast<float>(seconds / LoopSeconds));
}

void TweenCore::RenderLoop(double seconds, int loop) {
    // Odd loops run backwards: 0.5 seconds into loop 1 of a 2 second tween renders as 1.5.
    if (Looping == LoopType::Yoyo && loop % 2 == 1) seconds = LoopSeconds - seconds;
    Render(seconds, loop);
}

void TweenCore::Seek(double position) {
    if (_state != State::Running) return;
    if (!TargetAlive()) {
        Kill();
        return;
    }
    _position = position;
    if (position < Delay) return;
    if (!_started) {
        _started = true;
        _loop = 0;
        Begin();
    }
    const double played = position - Delay;
    if (Loops >= 0 && played >= static_cast<double>(LoopSeconds) * Loops - EndTolerance) {
        Finish();
        return;
    }
    int loop = 0;
    if (LoopSeconds > 0.0f) loop = static_cast<int>(std::floor((played + EndTolerance) / LoopSeconds));
    // The tolerance can round the time up into a loop after the last one, so the index is capped.
    if (Loops >= 0) loop = std::min(loop, Loops - 1);
    if (loop > _loop) {
        // Close the loop that was playing, so its end shows even when a frame jumps past it.
        RenderLoop(LoopSeconds, _loop);
        _loop = loop;
        if (_state != State::Running) return;
    }
    // The tolerance may enter a loop slightly early, which would make the remainder negative.
    RenderLoop(std::max(0.0, played - static_cast<double>(loop) * LoopSeconds), loop);
    Fire(UpdateCallback);
}

void TweenCore::Finish() {
    if (_state != State::Running) return;
    if (!TargetAlive()) {
        Kill();
        return;
    }
    if (!_started) {
        _started = true;
        Begin();
    }
    // An endless tween completes at the end of its current loop.
    const int last = Loops >= 0 ? Loops - 1 : _loop;
    _position = static_cast<double>(Delay) + static_cast<double>(LoopSeconds) * (last + 1);
    _loop = last;
    RenderLoop(LoopSeconds, last);
    if (_state != State::Running) return;
    // Set before the callbacks, so they see a completed tween and a Kill from inside them does
    // nothing.
    _state = State::Completed;
    Fire(UpdateCallback);
    Fire(CompleteCallback);
}

void TweenCore::Kill() {
    if (_state != State::Running) return;
    _state = State::Killed;
    OnKilled();
}

void TweenCore::Rewind() {
    // The started flag stays set, so replaying does not call Begin again and keeps the start
    // values read the first time.
    if (_state == State::Killed || !_started) return;
    _state = State::Running;
    _position = 0.0;
    _loop = 0;
    if (TargetAlive()) ShowStart();
}

}  // namespace engine::tween::detail
