#pragma once

#include <optional>
#include <vector>

#include "composition/IInjected.h"
#include "config/StickmanConfig.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace engine::anim {
class Animator;
}
namespace engine::physics {
class RigidBody;
}

namespace gameplay {

/// Moves one runner (the player's or a bot's). Every fixed physics step, while enabled, it moves
/// the runner's rigid body toward a target position by at most `MoveSpeed` times the speed
/// multiplier (across the level plane only: the height is left to gravity and the ground, and
/// distances to the target are measured across), turns it toward the direction of travel, drives the animator's "Run" parameter
/// and starts a fall once the body drops faster than `VelocityToDetectFalling` (a runner stopped
/// for good, at the finish, no longer looks for a fall). A fall waits
/// `RespawnDelayAfterFalling` seconds of game time, then brings the runner back to where it was
/// injected, standing still and blinking for `RespawnBlinkingDuration` seconds.
///
/// Derived classes decide what the target is (the joystick, the next waypoint) and what turning
/// input off and on means. Every wait ends with the scene token or with the component itself.
class BaseMoveController : public engine::Component, public composition::IInjected {
public:
    ~BaseMoveController() override;

    /// Movement components come after the camera and the screens.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }

    /// Takes the configuration id from `extraData` (an `IdExtraData`), looks up the runner's
    /// settings, the rigid body on the same object and the scene token, makes the current
    /// position both target and start, and sets the animator's "BlinkingType". Extra data of
    /// another kind raises `std::bad_cast`; without extra data or with an unknown id an error is
    /// raised. Either way the component is left disabled.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// The physics step: fall detection, the move toward the target, turning and "Run".
    void FixedUpdate() override;

    /// Fires "Falling", disables the component, turns input off, waits the respawn delay (ended
    /// by `token` or by the component's destruction, without a respawn) and respawns.
    virtual tasks::IKiwoTask<> Fall(tasks::CancellationToken token);
    /// Stops the runner where it is (`StopMove`).
    virtual void TurnOffInput();
    /// Enables the component, so the physics step runs again.
    virtual void TurnOnInput();
    /// Ends a blinking period still running and starts a new one, puts the runner at its start
    /// position, fires "Respawn", zeroes the body's velocity and turns input on.
    virtual void Respawn();

    /// Enables the component and heads for `position`.
    void MoveTo(const engine::Vector3& position);
    /// Makes the body's position the target, disables the component and sets "Run" false.
    void StopMove();
    /// Eases the speed multiplier from its current value to `speedMultiplier` over
    /// `changeDuration` seconds with the tween manager's default curve. Earlier changes still
    /// running are not stopped: each writes the multiplier until it ends.
    void ChangeSpeedMultiplier(float speedMultiplier, float changeDuration);
    /// Sets "Blinking" true, waits `RespawnBlinkingDuration` seconds and sets it false; a
    /// cancelled wait leaves "Blinking" as it is.
    tasks::IKiwoTask<> Blinking(tasks::CancellationToken token);

    /// Kills the speed tweens (without completing them) and ends the component's waits.
    void OnDestroy() override;

    /// Where the runner heads.
    const engine::Vector3& TargetPosition() const noexcept { return _targetPosition; }
    /// The body's position at the start of the last physics step.
    const engine::Vector3& ActualPosition() const noexcept { return _actualPosition; }
    /// Where the runner respawns.
    const engine::Vector3& StartPosition() const noexcept { return _startPosition; }
    /// The factor applied to `MoveSpeed`.
    float SpeedMultiplier() const noexcept { return _speedMultiplier; }
    /// The id of the runner's configuration record (none without extra data).
    const std::optional<std::string>& ConfigId() const noexcept { return _configId; }
    /// The runner's settings; null before a successful injection.
    const config::StickmanConfig* StickmanConfig() const noexcept {
        return _stickmanConfig ? &*_stickmanConfig : nullptr;
    }
    /// The runner's animator.
    engine::anim::Animator* Animator() const noexcept { return _animator; }
    /// The runner's rigid body; null before injection.
    engine::physics::RigidBody* Rigidbody() const noexcept { return _rigidbody; }

protected:
    BaseMoveController() = default;

    /// Adds the base's scene-file fields ("_animator") to a derived class's list (the file that
    /// calls it includes engine/anim/Animator.h and engine/core/FieldCodec.h).
    template <class T>
    static void DescribeBase(engine::FieldList<T>& fields) {
        fields.template Field<engine::anim::Animator*>("_animator", &BaseMoveController::_animator);
    }

    /// The body's current position.
    engine::Vector3 BodyPosition() const;

    /// Starts a fall (`Fall` with the scene token) when the body drops faster than
    /// `VelocityToDetectFalling`, and says whether it did. The physics step checks this while the
    /// component is enabled; a runner that stands stopped while it waits checks it itself.
    bool StartFallWhenDropping();

    /// The runner's animation state machine (from the template; else the first animator on the
    /// object or below it, found at injection).
    engine::anim::Animator* _animator = nullptr;
    /// The runner's physical body, on the same object.
    engine::physics::RigidBody* _rigidbody = nullptr;
    /// The id of the runner's `StickmanConfig`.
    std::optional<std::string> _configId;
    /// The movement settings, copied at injection.
    std::optional<config::StickmanConfig> _stickmanConfig;
    /// Where the runner heads.
    engine::Vector3 _targetPosition{0.0f};
    /// The body's position at the start of the physics step.
    engine::Vector3 _actualPosition{0.0f};
    /// The factor applied to `MoveSpeed`.
    float _speedMultiplier = 1.0f;
    /// The latest speed change.
    engine::tween::Tween _speedTween;
    /// Where the runner respawns.
    engine::Vector3 _startPosition{0.0f};
    /// The scene's cancellation token.
    tasks::CancellationToken _sceneToken;
    /// Cancels the blinking period under way.
    std::optional<tasks::CancellationTokenSource> _blinkingTokenSource;

private:
    /// Turns the runner toward `direction` in the ground plane.
    void TurnToward(const engine::Vector3& direction);
    /// Sets an animator parameter when there is an animator.
    void SetRun(bool running);

    /// Every speed tween started and not yet seen finished (all write the multiplier).
    std::vector<engine::tween::Tween> _speedTweens;
    /// The link of the blinking source to the scene token.
    tasks::CancellationTokenRegistration _blinkingLink;
    /// Cancelled when the component goes away: its pending waits end then.
    tasks::CancellationTokenSource _lifetime;
};

}  // namespace gameplay
