#include "gameplay/BaseMoveController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <typeinfo>

#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "composition/IExtraData.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/Animator.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/RigidBody.h"
#include "engine/tween/TweenManager.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace gameplay {

namespace {

constexpr float RadiansToDegrees = 57.29578f;

engine::Duration Seconds(float seconds) {
    if (!(seconds > 0.0f)) return engine::Duration::zero();
    return std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(seconds));
}

/// A token cancelled by either of two others, for as long as it lives (a wait of a flow keeps it
/// in its frame, so the links go when the flow ends).
class LinkedToken {
public:
    LinkedToken(const tasks::CancellationToken& first, const tasks::CancellationToken& second)
        : _firstLink(first.Register([source = _source]() mutable { source.Cancel(); })),
          _secondLink(second.Register([source = _source]() mutable { source.Cancel(); })) {}
    ~LinkedToken() {
        _firstLink.Dispose();
        _secondLink.Dispose();
    }
    LinkedToken(const LinkedToken&) = delete;
    LinkedToken& operator=(const LinkedToken&) = delete;

    tasks::CancellationToken Token() const { return _source.Token(); }

private:
    tasks::CancellationTokenSource _source;
    tasks::CancellationTokenRegistration _firstLink;
    tasks::CancellationTokenRegistration _secondLink;
};

}  // namespace

BaseMoveController::~BaseMoveController() {
    // Normally done in OnDestroy; a component that never woke still ends what it started.
    for (engine::tween::Tween& tween : _speedTweens) tween.Kill();
    _blinkingLink.Dispose();
    _lifetime.Cancel();
}

void BaseMoveController::Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) {
    // 1. The configuration id.
    const auto* idData = dynamic_cast<const composition::IdExtraData*>(extraData);
    if (extraData && !idData) {
        // Data of another kind names no runner: nothing of it is taken, and the runner stays off.
        SetEnabled(false);
        throw std::bad_cast();
    }
    if (idData) {
        _configId = idData->Id;
    } else {
        _configId.reset();
    }
    // 2. The settings of that id.
    _stickmanConfig.reset();
    const auto& configs = injectionScope.Locate<config::RemoteConfigsService>();
    if (_configId && configs.StickmansCollectionConfig) {
        if (const config::StickmanConfig* record = configs.StickmansCollectionConfig->GetById(*_configId)) {
            _stickmanConfig = *record;
        }
    }
    // 3. The body, 4. the scene token, 5. start and target.
    _rigidbody = Owner().GetComponent<engine::physics::RigidBody>();
    _sceneToken = injectionScope.Locate<composition::CancelationTokensHolder>().SceneToken();
    _targetPosition = GetTransform().Position();
    _startPosition = _targetPosition;
    _actualPosition = _targetPosition;
    if (!_animator) _animator = Owner().GetComponentInChildren<engine::anim::Animator>();

    // 6. The blinking variant; a runner without settings or parts cannot move, so it stays off.
    if (!_stickmanConfig) {
        SetEnabled(false);
        throw util::InvalidOperationException(
            "No runner settings for " +
            (_configId ? "id \"" + *_configId + "\"" : std::string("a runner without an id")) + " on " +
            Owner().Name());
    }
    if (!_rigidbody || !_animator) {
        SetEnabled(false);
        throw util::InvalidOperationException("The runner " + Owner().Name() + " has no " +
                                              (_rigidbody ? "animator" : "rigid body"));
    }
    _animator->SetInteger("BlinkingType", static_cast<int>(_stickmanConfig->BlinkingType));
}

engine::Vector3 BaseMoveController::BodyPosition() const {
    return _rigidbody ? _rigidbody->Position() : GetTransform().Position();
}

void BaseMoveController::FixedUpdate() {
    if (!_stickmanConfig || !_rigidbody) return;  // not injected: nothing to move with
    const config::StickmanConfig& settings = *_stickmanConfig;

    // 1. A drop starts one fall: the fall disables this component before it returns.
    if (StartFallWhenDropping() && IsDestroyed()) return;

    // 2. and 3. The move toward the target, never past it, in the level plane: the body keeps
    // its own height, so gravity alone decides the vertical (a runner over a gap falls into it,
    // however high its target is).
    _actualPosition = BodyPosition();
    engine::Vector3 toTarget = _targetPosition - _actualPosition;
    toTarget.y = 0.0f;
    const float distance = glm::length(toTarget);
    const float step = std::max(0.0f, settings.MoveSpeed * _speedMultiplier);
    const engine::Vector3 reached = _actualPosition + (distance <= step || distance <= 0.0f
                                                           ? toTarget
                                                           : toTarget * (step / distance));
    _rigidbody->MovePosition(reached);

    // 4. and 5. Turning and running while the target is farther than the braking distance.
    if (distance > settings.VelocityToDetectBraking) {
        TurnToward(toTarget / distance);
        SetRun(true);
    } else {
        SetRun(false);
    }
}

bool BaseMoveController::StartFallWhenDropping() {
    if (!_stickmanConfig || !_rigidbody) return false;
    if (!(_rigidbody->Velocity().y < _stickmanConfig->VelocityToDetectFalling)) return false;
    tasks::KiwoTasksUtilities::RethrowError(Fall(_sceneToken), true);
    return true;
}

void BaseMoveController::TurnToward(const engine::Vector3& direction) {
    const float yawDegrees = std::atan2(direction.x, direction.z) * RadiansToDegrees;
    const engine::Quaternion target = glm::angleAxis(glm::radians(yawDegrees), engine::Vector3(0.0f, 1.0f, 0.0f));
    engine::Quaternion current = GetTransform().Rotation();
    const float fixedStep = engine::Engine::Current() ? engine::Engine::Current()->FixedDeltaTime()
                                                      : std::chrono::duration<float>(engine::Engine::FixedStep).count();
    const float factor = std::clamp(fixedStep * _stickmanConfig->RotationSpeed, 0.0f, 1.0f);
    // q and -q are the same turn: interpolate toward the nearer one so the blend never passes
    // through zero.
    if (glm::dot(current, target) < 0.0f) current = -current;
    const engine::Quaternion blended(
        current.w + (target.w - current.w) * factor, current.x + (target.x - current.x) * factor,
        current.y + (target.y - current.y) * factor, current.z + (target.z - current.z) * factor);
    GetTransform().SetRotation(glm::normalize(blended));
}

void BaseMoveController::SetRun(bool running) {
    if (_animator) _animator->SetBool("Run", running);
}

tasks::IKiwoTask<> BaseMoveController::Fall(tasks::CancellationToken token) {
    if (_animator) _animator->SetTrigger("Falling");
    SetEnabled(false);
    TurnOffInput();
    const float delay = _stickmanConfig ? _stickmanConfig->RespawnDelayAfterFalling : 0.0f;
    // A cancelled wait rejects the flow here: no respawn, and nothing of this component is read.
    const LinkedToken link(token, _lifetime.Token());
    const tasks::IKiwoTask<> wait = tasks::KiwoTasksUtilities::Delay(Seconds(delay), link.Token());
    co_await wait;
    Respawn();
}

void BaseMoveController::TurnOffInput() { StopMove(); }

void BaseMoveController::TurnOnInput() { SetEnabled(true); }

void BaseMoveController::Respawn() {
    // 1. and 2. A new blinking period, ended by the next respawn or by the scene.
    if (_blinkingTokenSource) _blinkingTokenSource->Cancel();
    _blinkingLink.Dispose();
    _blinkingTokenSource.emplace();
    _blinkingLink = _sceneToken.Register([source = *_blinkingTokenSource]() mutable { source.Cancel(); });
    // 3. Blinking runs on by itself.
    tasks::KiwoTasksUtilities::RethrowError(Blinking(_blinkingTokenSource->Token()), true);
    // 4. to 7. Back at the start, standing still, input on.
    // A jump: nothing on the way is touched, and a move still pending for the step is dropped.
    if (_rigidbody) {
        _rigidbody->SetPosition(_startPosition);
    } else {
        GetTransform().SetPosition(_startPosition);
    }
    if (_animator) _animator->SetTrigger("Respawn");
    if (_rigidbody && !_rigidbody->IsKinematic()) _rigidbody->SetVelocity(engine::Vector3(0.0f));
    TurnOnInput();
}

void BaseMoveController::MoveTo(const engine::Vector3& position) {
    SetEnabled(true);
    _targetPosition = position;
}

void BaseMoveController::StopMove() {
    _targetPosition = BodyPosition();
    SetEnabled(false);
    SetRun(false);
}

void BaseMoveController::ChangeSpeedMultiplier(float speedMultiplier, float changeDuration) {
    std::erase_if(_speedTweens, [](const engine::tween::Tween& tween) { return !tween.IsActive(); });
    _speedTween = engine::tween::TweenManager::Current().Value([this] { return _speedMultiplier; },
                                                               [this](float value) { _speedMultiplier = value; },
                                                               speedMultiplier, std::max(0.0f, changeDuration));
    _speedTweens.push_back(_speedTween);
}

tasks::IKiwoTask<> BaseMoveController::Blinking(tasks::CancellationToken token) {
    if (_animator) _animator->SetBool("Blinking", true);
    const float duration = _stickmanConfig ? _stickmanConfig->RespawnBlinkingDuration : 0.0f;
    const LinkedToken link(token, _lifetime.Token());
    const tasks::IKiwoTask<> wait = tasks::KiwoTasksUtilities::Delay(Seconds(duration), link.Token());
    co_await wait;
    if (_animator) _animator->SetBool("Blinking", false);
}

void BaseMoveController::OnDestroy() {
    for (engine::tween::Tween& tween : _speedTweens) tween.Kill();
    _speedTweens.clear();
    _speedTween = {};
    _blinkingLink.Dispose();
    _lifetime.Cancel();
}

}  // namespace gameplay
