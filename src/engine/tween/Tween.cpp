/*
 * Implements the tween handle as a thin layer over a shared TweenCore. Setters check their input,
 * write straight into the core and return the handle. They throw on an empty handle, as do the
 * plain getters, while Kill, Elapsed and the state queries accept one. Copies of a handle share
 * one core, so a change through one shows in the others.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <limits>

#include "engine/tween/TweenCore.h"
#include "util/Errors.h"

namespace engine::tween {

using State = detail::TweenCore::State;

namespace {
/// A sequence places its tweens by their timing: it must not change afterwards.
detail::TweenCore& CheckNotInSequence(detail::TweenCore& core) {
    // Place has already used the tween's delay and loops to work out the sequence's end, and would
    // not notice a later change.
    if (core.Parent)
        throw util::InvalidOperationException("Set a tween's delay and loops before adding it to a sequence");
    return core;
}
}  // namespace

detail::TweenCore& Tween::Checked() const {
    if (!_core) throw util::InvalidOperationException("This tween handle refers to no tween");
    return *_core;
}

Tween& Tween::SetDelay(float seconds) {
    // Written as a negation so that NaN fails as well.
    if (!(seconds >= 0.0f) || std::isinf(seconds)) {
        throw util::ArgumentException("A tween's delay must be a finite number of seconds, not negative", "seconds");
    }
    CheckNotInSequence(Checked()).Delay = seconds;
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    // Allowed even inside a sequence, since the curve does not affect the duration.
    Checked().Easing = ease;
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (count == 0 || count < -1) {
        throw util::ArgumentException("A tween plays at least once, or endlessly with -1 loops", "count");
    }
    detail::TweenCore& core = CheckNotInSequence(Checked());
    // The core decides which loop types it supports; SequenceCore accepts only Restart.
    if (!core.CanLoop(type)) throw util::ArgumentException("A sequence loops only by restarting", "type");
    core.Loops = count;
    core.Looping = type;
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    Checked().UpdateCallback = std::move(callback);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    Checked().CompleteCallback = std::move(callback);
    return *this;
}

Tween& Tween::SetLink(GameObject& object) {
    Checked().LinkTo(object);
    return *this;
}

void Tween::Kill(bool complete) {
    if (!_core || _core->GetState() != State::Running) return;
    if (complete) {
        // Finish may still end in a plain kill without the completion callback, if the target is
        // gone.
        _core->Finish();
    } else {
        _core->Kill();
    }
}

// A killed tween is neither active nor complete. A completed child of a sequence can become active
// again when the sequence rewinds it.
bool Tween::IsActive() const { return _core && _core->GetState() == State::Running; }
bool Tween::IsComplete() const { return _core && _core->GetState() == State::Completed; }
float Tween::Elapsed() const { return _core ? static_cast<float>(_core->Elapsed()) : 0.0f; }

float Tween::Duration(bool includeLoops) const {
    const detail::TweenCore& core = Checked();
    // A 2 second tween with 3 loops gives 2 here and 6 with loops included.
    if (!includeLoops) return core.LoopSeconds;
    if (core.Loops < 0) return std::numeric_limits<float>::infinity();
    return core.LoopSeconds * static_cast<float>(core.Loops);
}

float Tween::Delay() const { return Checked().Delay; }
Ease Tween::GetEase() const { return Checked().Easing; }
int Tween::Loops() const { return Checked().Loops; }

}  // namespace engine::tween
