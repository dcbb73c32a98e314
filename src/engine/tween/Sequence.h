#pragma once

#include <functional>
#include <memory>

#include "engine/tween/Tween.h"

namespace engine::tween {

namespace detail {
class SequenceCore;
}

/// Tweens and callbacks played one after another (or together, with `Join`) as one tween, made
/// by `TweenManager::CreateSequence`. Fill it before its first frame; it then plays like any tween
/// (delay, restart loops, callbacks, kill). Its total duration is `Duration()`.
class Sequence : public Tween {
public:
    /// A handle to no sequence.
    Sequence() = default;
    /// A handle to `core` (the manager makes these).
    explicit Sequence(std::shared_ptr<detail::SequenceCore> core);

    /// Plays `tween` after everything appended so far. The tween must not have started, nor
    /// loop endlessly; from now on the sequence plays it.
    Sequence& Append(const Tween& tween);
    /// Plays `tween` together with the one appended last (from its start).
    Sequence& Join(const Tween& tween);
    /// Calls `callback` once everything appended so far has played.
    Sequence& AppendCallback(std::function<void()> callback);
    /// Waits `seconds` after everything appended so far.
    Sequence& AppendInterval(float seconds);

private:
    detail::SequenceCore& Timeline() const;
};

}  // namespace engine::tween
