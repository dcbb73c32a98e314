/*
 * Turns contacts on the track into effects on runners and platforms. `Inject` prepares an object:
 * all but `Finish` look up a configuration record, and each subscribes its handlers to the
 * forwarders it has. A contact then arrives either as a forwarder's event or as the engine's own
 * call on the object, and both end in the same handler; `HandlesOwnContacts` closes the second
 * route where a forwarder already reports the contact. Handlers read their numbers through
 * `Config`, so injection has to come before the first contact.
 */
#include "gameplay/TrackObjects.h"

#include "composition/Container.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "gameplay/BaseMoveController.h"
#include "gameplay/BaseStickmanController.h"
#include "util/Errors.h"

namespace gameplay {

namespace {

/// The moments a moving track object's animation reports: "OnStartMove" and "OnStopMove".
template <class T>
bool TakeMoveEvent(T& object, std::string_view name) {
    if (name == "OnStartMove") {
        object.OnStartMove();
        return true;
    }
    if (name == "OnStopMove") {
        object.OnStopMove();
        return true;
    }
    return false;
}

}  // namespace

using engine::physics::Collider;
using engine::physics::Collision;

// ---------------------------------------------------------------------------------------------
// TrackObject
// ---------------------------------------------------------------------------------------------

void TrackObject::FindConfig(composition::Container& injectionScope) {
    // Holding the whole collection keeps alive what the raw `_objectConfig` pointer is taken from;
    // a new lookup replaces both.
    _objects = injectionScope.Locate<config::RemoteConfigsService>().ObjectsCollectionConfig;
    _objectConfig = _objects ? _objects->GetById(_configId) : nullptr;
}

// A missing record raises here, at the first use, and not during the lookup: a puddle with an
// unknown id is injected without complaint and raises when a runner first touches it.
const config::ObjectConfig& TrackObject::Config() const {
    if (!_objectConfig) {
        throw util::InvalidOperationException("There is no track object configuration with the id '" + _configId +
                                              "' (on '" + GetTransform().Path() + "')");
    }
    return *_objectConfig;
}

bool TrackObject::HandlesOwnContacts() const { return !_subscriptions.HasHelperReportingTo(GetTransform().Owner()); }

// ---------------------------------------------------------------------------------------------
// Obstacle
// ---------------------------------------------------------------------------------------------

void Obstacle::Inject(composition::Container& injectionScope, const composition::IExtraData*) {
    FindConfig(injectionScope);
    // With no animator the record is not read here, so an unknown id first shows when a runner is
    // hit.
    if (_animator) _animator->SetFloat("Speed", Config().Speed);
    // Injecting again starts from an empty list, otherwise one contact would reach the handler
    // twice.
    _subscriptions.Clear();
    for (ColliderHelper* helper : _colliderHelpers) {
        if (!helper) continue;
        // The callback holds a bare `this`; `OnDestroy` clears the subscriptions so that a
        // forwarder which outlives the obstacle does not call into it.
        _subscriptions.Add(*helper, helper->OnTriggerEnterEvent,
                           [this](Collider& other) { HandleTriggerEnter(other); });
    }
}

void Obstacle::OnTriggerEnter(Collider& other) {
    if (HandlesOwnContacts()) HandleTriggerEnter(other);
}

void Obstacle::HandleTriggerEnter(Collider& other) {
    // Tested only at the moment of entry: a runner already inside when the motion resumes is not
    // hit until it enters again. `_isMoving` starts as true, so an obstacle whose animation sends
    // no events hits at any time.
    if (!_isMoving) return;
    BaseStickmanController* runner = FindRunnerComponent<BaseStickmanController>(other);
    if (runner) runner->Hit(Config().Damage);
}

bool Obstacle::OnAnimationEvent(std::string_view name) { return TakeMoveEvent(*this, name); }

void Obstacle::Describe(engine::FieldList<Obstacle>& fields) {
    // `_configId` is inherited, so `&Obstacle::_configId` has the type `std::string
    // TrackObject::*`, and the field type is spelled out. Naming it through `Obstacle` is
    // required, since the member is protected.
    fields.Field<std::string>("_configId", &Obstacle::_configId)
        .Field("_animator", &Obstacle::_animator)
        .Field("_colliderHelpers", &Obstacle::_colliderHelpers);
}

// ---------------------------------------------------------------------------------------------
// Puddle
// ---------------------------------------------------------------------------------------------

void Puddle::Inject(composition::Container& injectionScope, const composition::IExtraData*) {
    FindConfig(injectionScope);
    _subscriptions.Clear();
    if (!_colliderHelpers) return;
    _subscriptions.Add(*_colliderHelpers, _colliderHelpers->OnTriggerEnterEvent,
                       [this](Collider& other) { HandleTriggerEnter(other); });
    _subscriptions.Add(*_colliderHelpers, _colliderHelpers->OnTriggerExitEvent,
                       [this](Collider& other) { HandleTriggerExit(other); });
}

void Puddle::OnTriggerEnter(Collider& other) {
    if (HandlesOwnContacts()) HandleTriggerEnter(other);
}

void Puddle::OnTriggerExit(Collider& other) {
    if (HandlesOwnContacts()) HandleTriggerExit(other);
}

void Puddle::HandleTriggerEnter(Collider& other) {
    BaseMoveController* runner = FindRunnerComponent<BaseMoveController>(other);
    if (!runner) return;
    // Read after the runner check, so contacts with other things do not raise over a missing
    // record.
    const config::ObjectConfig& config = Config();
    // With `SlowDownValue` 0.5 and `SlowingDownDuration` 2, the runner eases to half speed over 2
    // seconds, and leaving takes another 2 seconds back to 1.
    runner->ChangeSpeedMultiplier(config.SlowDownValue, config.SlowingDownDuration);
}

void Puddle::HandleTriggerExit(Collider& other) {
    BaseMoveController* runner = FindRunnerComponent<BaseMoveController>(other);
    // The target is a plain 1, not the multiplier the runner had before entering.
    if (runner) runner->ChangeSpeedMultiplier(1.0f, Config().SlowingDownDuration);
}

void Puddle::Describe(engine::FieldList<Puddle>& fields) {
    fields.Field<std::string>("_configId", &Puddle::_configId).Field("_colliderHelpers", &Puddle::_colliderHelpers);
}

// ---------------------------------------------------------------------------------------------
// Heart
// ---------------------------------------------------------------------------------------------

void Heart::Inject(composition::Container& injectionScope, const composition::IExtraData*) {
    FindConfig(injectionScope);
    _subscriptions.Clear();
    if (!_colliderHelper) return;
    _subscriptions.Add(*_colliderHelper, _colliderHelper->OnTriggerEnterEvent,
                       [this](Collider& other) { HandleTriggerEnter(other); });
}

void Heart::OnTriggerEnter(Collider& other) {
    if (HandlesOwnContacts()) HandleTriggerEnter(other);
}

void Heart::HandleTriggerEnter(Collider& other) {
    // Two runners may enter in the same physics step, before the hidden collider's contacts end.
    if (_taken) return;
    BaseStickmanController* runner = FindRunnerComponent<BaseStickmanController>(other);
    if (!runner) return;
    // Read before anything changes: if the record is missing, this raises with the heart still
    // untaken.
    const int heal = Config().Heal;
    _taken = true;
    if (_takeParticle) _takeParticle->GetTransform().Owner().SetActive(true);
    if (_auraParticle) _auraParticle->GetTransform().Owner().SetActive(false);
    // Hiding the forwarder's object ends its contacts; a heart without a forwarder relies on
    // `_taken` alone.
    if (_colliderHelper) _colliderHelper->GetTransform().Owner().SetActive(false);
    runner->Heal(heal);
}

void Heart::Describe(engine::FieldList<Heart>& fields) {
    fields.Field<std::string>("_configId", &Heart::_configId)
        .Field("_auraParticle", &Heart::_auraParticle)
        .Field("_takeParticle", &Heart::_takeParticle)
        .Field("_colliderHelper", &Heart::_colliderHelper);
}

// ---------------------------------------------------------------------------------------------
// MovingPlatform
// ---------------------------------------------------------------------------------------------

void MovingPlatform::Inject(composition::Container& injectionScope, const composition::IExtraData*) {
    FindConfig(injectionScope);
    const float speed = Config().Speed;
    if (!_animator)
        throw util::InvalidOperationException("The moving platform '" + GetTransform().Path() + "' has no animator");
    _animator->SetFloat("Speed", speed);
    _subscriptions.Clear();
    if (!_colliderHelper) return;
    _subscriptions.Add(*_colliderHelper, _colliderHelper->OnCollisionEnterEvent,
                       [this](const Collision& collision) { HandleCollisionEnter(collision); });
    _subscriptions.Add(*_colliderHelper, _colliderHelper->OnCollisionExitEvent,
                       [this](const Collision& collision) { HandleCollisionExit(collision); });
}

void MovingPlatform::OnCollisionEnter(const Collision& collision) {
    if (HandlesOwnContacts()) HandleCollisionEnter(collision);
}

void MovingPlatform::OnCollisionExit(const Collision& collision) {
    if (HandlesOwnContacts()) HandleCollisionExit(collision);
}

namespace {
/// The transform that carries the body touching in `collision`: the body's object; none for a
/// static collider, which a platform does not pick up.
engine::Transform* TouchingBody(const Collision& collision) {
    // A body may own several colliders, so its own transform is used and not that of the collider
    // touched.
    engine::physics::RigidBody* body = collision.OtherBody();
    return body ? &body->GetTransform() : nullptr;
}
}  // namespace

void MovingPlatform::HandleCollisionEnter(const Collision& collision) {
    engine::Transform* body = TouchingBody(collision);
    // The forwarder's object is what carries, so without one a contact reported by the engine has
    // no effect.
    if (!body || !_colliderHelper) return;
    engine::Transform& carrier = _colliderHelper->GetTransform();
    // A carrier inside the body's own hierarchy would make a cycle.
    for (const engine::Transform* t = &carrier; t; t = t->Parent()) {
        // The walk begins at the carrier itself. If the carrier hangs somewhere under the touching
        // body, the walk up reaches that body and the parents stay as they are.
        if (t == body) return;
    }
    body->SetParent(&carrier);
}

// Say a body touches platform A, then B, then leaves A: its parent is B's carrier by then, so A's
// exit changes nothing. Leaving B finds B's carrier as the parent and detaches the body to the
// scene root; the parent it had before the platforms is not restored.
void MovingPlatform::HandleCollisionExit(const Collision& collision) {
    engine::Transform* body = TouchingBody(collision);
    // Only a body this platform still carries: one that stepped onto another platform meanwhile
    // stays with that one.
    if (body && _colliderHelper && body->Parent() == &_colliderHelper->GetTransform()) body->SetParent(nullptr);
}

bool MovingPlatform::OnAnimationEvent(std::string_view name) { return TakeMoveEvent(*this, name); }

void MovingPlatform::Describe(engine::FieldList<MovingPlatform>& fields) {
    fields.Field<std::string>("_configId", &MovingPlatform::_configId)
        .Field("_animator", &MovingPlatform::_animator)
        .Field("_colliderHelper", &MovingPlatform::_colliderHelper);
}

// ---------------------------------------------------------------------------------------------
// Finish
// ---------------------------------------------------------------------------------------------

void Finish::Inject(composition::Container&, const composition::IExtraData*) {
    _subscriptions.Clear();
    if (!_colliderHelper) return;
    _subscriptions.Add(*_colliderHelper, _colliderHelper->OnTriggerEnterEvent,
                       [this](Collider& other) { HandleTriggerEnter(other); });
}

void Finish::OnTriggerEnter(Collider& other) {
    if (HandlesOwnContacts()) HandleTriggerEnter(other);
}

void Finish::HandleTriggerEnter(Collider& other) {
    BaseStickmanController* runner = FindRunnerComponent<BaseStickmanController>(other);
    if (!runner) return;
    // No list of finished runners is kept here: each entry calls `Finish` on the runner and plays
    // the effect again.
    runner->Finish();
    if (_finishParticle) _finishParticle->Play();
}

void Finish::Describe(engine::FieldList<Finish>& fields) {
    fields.Field("_colliderHelper", &Finish::_colliderHelper).Field("_finishParticle", &Finish::_finishParticle);
}

}  // namespace gameplay
