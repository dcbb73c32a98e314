#pragma once

#include <functional>
#include <memory>

#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"

namespace engine {
class GameObject;
}

namespace engine::tween {

namespace detail {
class TweenCore;
}

/// A handle to a tween made by a `TweenManager`. Handles are cheap to copy and stay safe to call
/// after the tween ended or was killed (they keep its state alive); a default-made handle refers
/// to no tween: its queries answer "not active" and `Kill` does nothing.
///
/// The setters are chainable: `manager.Move(t, to, 1).SetEase(Ease::OutBack).OnComplete(done)`.
/// Start values are read when the tween starts, after its delay, at the first frame that reaches it.
class Tween {
public:
    /// A handle to no tween.
    Tween() = default;
    /// A handle to `core` (the manager makes these).
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : _core(std::move(core)) {}

    /// Waits `seconds` (not negative) before starting. Delay and loops are set before the tween
    /// joins a sequence.
    Tween& SetDelay(float seconds);
    /// The curve from start to end value; tweens that set none take the manager's default.
    Tween& SetEase(Ease ease);
    /// Plays `count` times (-1: endless until killed); 0 or below -1 is an error.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    /// Called after every frame that moved the tween, the last one included.
    Tween& OnUpdate(std::function<void()> callback);
    /// Called once when the tween reaches its end (or is completed); not when it is killed.
    Tween& OnComplete(std::function<void()> callback);
    /// Kills the tween quietly once `object` is destroyed (value tweens of things on that object).
    Tween& SetLink(GameObject& object);

    /// Stops the tween. With `complete`, first jumps to the end value and fires the completion.
    /// Killing a tween that ended or was killed does nothing.
    void Kill(bool complete = false);
    /// Jumps to the end value and fires the completion (`Kill(true)`).
    void Complete() { Kill(true); }

    /// Still playing or waiting for its delay.
    bool IsActive() const;
    /// Reached its end (by playing or by `Complete`).
    bool IsComplete() const;
    /// Seconds played since the delay ended.
    float Elapsed() const;
    /// Seconds from start to end, every loop included unless `includeLoops` is false; infinity
    /// for endless loops. The delay is not included.
    float Duration(bool includeLoops = true) const;
    /// Seconds waited before starting.
    float Delay() const;
    /// The tween's curve.
    Ease GetEase() const;
    /// Times the tween plays; -1 for endless.
    int Loops() const;

    /// Refers to a tween.
    explicit operator bool() const { return static_cast<bool>(_core); }
    /// The tween's shared state (for sequences and the manager).
    const std::shared_ptr<detail::TweenCore>& Core() const { return _core; }

private:
    detail::TweenCore& Checked() const;

    std::shared_ptr<detail::TweenCore> _core;
};

}  // namespace engine::tween
