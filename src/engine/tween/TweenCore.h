#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/tween/Ease.h"
#include "engine/tween/LoopType.h"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace engine::tween::detail {

/// The shared state of one tween behind its handles: settings, the playing time and the steps
/// that turn a time into a value. Kinds of tween override `Begin` and `Render`.
class TweenCore {
public:
    /// Times this close to the end count as the end, so a 1 s tween at 60 fps ends on frame 60
    /// although sixty float frame times add up to a hair under one second.
    static constexpr double EndTolerance = 1e-5;

    /// Playing (or waiting for its delay), reached its end, or stopped.
    enum class State : std::uint8_t { Running, Completed, Killed };

    /// A tween of `loopSeconds` per loop along `easing`.
    TweenCore(float loopSeconds, Ease easing);
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    /// Moves the playing time on by `seconds` (top-level tweens, once per frame).
    void Advance(double seconds) { Seek(_position + seconds); }
    /// Plays to `position` seconds after creation (delay included), firing what it passes.
    void Seek(double position);
    /// Jumps to the end value and fires the update and completion callbacks.
    void Finish();
    /// Stops a running tween without touching the target (children of a sequence too).
    void Kill();
    /// Back to the start value, ready to play again (sequences restarting a loop).
    void Rewind();
    /// Whether this kind of tween can loop in that way.
    virtual bool CanLoop(LoopType) const { return true; }

    /// Kills the tween quietly when its linked object is gone or marked for destruction.
    bool TargetAlive() const;
    /// Ties the tween to the life of `object`.
    void LinkTo(GameObject& object);
    /// Also kills the tween quietly when `component` is marked for destruction.
    void WatchComponent(const Component& component) { _component = &component; }

    /// Delay plus every loop; infinity for endless loops.
    double FullDuration() const;
    /// Seconds played after the delay.
    double Elapsed() const;

    State GetState() const { return _state; }
    /// The delay has passed and the start values were read.
    bool Started() const { return _started; }
    /// Seconds played since creation, delay included.
    double Position() const { return _position; }

    /// Seconds of one loop.
    float LoopSeconds;
    /// Seconds to wait before starting.
    float Delay = 0.0f;
    /// The curve of each loop.
    Ease Easing;
    /// Times to play; -1 for endless.
    int Loops = 1;
    /// What each new loop starts from.
    LoopType Looping = LoopType::Restart;
    /// Called after every render while playing.
    std::function<void()> UpdateCallback;
    /// Called once at the end.
    std::function<void()> CompleteCallback;
    /// The sequence that plays this tween; the manager no longer updates it.
    TweenCore* Parent = nullptr;

protected:
    /// Called once when the delay has passed: reads start values.
    virtual void Begin() {}
    /// Shows `seconds` into loop number `loop` (already mirrored for yoyo loops).
    virtual void Render(double seconds, int loop) = 0;
    /// Called once when the tween is killed.
    virtual void OnKilled() {}
    /// Shows the start of the first loop (rewinding).
    virtual void ShowStart() { RenderLoop(0.0, 0); }
    /// The eased progress of `seconds` into a loop.
    float Progress(double seconds) const;
    /// Shows `seconds` into loop `loop`, mirrored on the way back of a yoyo.
    void RenderLoop(double seconds, int loop);

private:
    void Fire(const std::function<void()>& callback) const {
        if (callback) callback();
    }

    double _position = 0.0;
    int _loop = 0;
    bool _started = false;
    State _state = State::Running;
    GameObject* _linked = nullptr;
    std::shared_ptr<const bool> _life;
    const Component* _component = nullptr;
};

}  // namespace engine::tween::detail
