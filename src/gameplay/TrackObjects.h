#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composition/IInjected.h"
#include "config/ObjectConfig.h"
#include "engine/anim/AnimationEventReceiver.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/physics/ContactListener.h"
#include "gameplay/ColliderHelper.h"
#include "gameplay/IMovingPlatform.h"

namespace engine::anim {
class Animator;
class ParticleEffect;
}  // namespace engine::anim

namespace gameplay {

/// What every track object with a configuration id shares: the record it reads its numbers from.
/// The engine's contact calls on the object itself reach the same handlers as its forwarders'
/// events, so a track object with a collider of its own works without a forwarder. An object
/// that listens to a forwarder whose contacts the engine also reports to it (a forwarder on its
/// own object, or on a child collider moving with its body) takes its contacts from the
/// forwarders only, so that each contact is handled once.
class TrackObject : public engine::Component, public composition::IInjected, public engine::physics::ContactListener {
public:
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }

    /// The configuration id of the object's record.
    const std::string& ConfigId() const noexcept { return _configId; }

    /// Unsubscribes from the forwarders.
    void OnDestroy() override { _subscriptions.Clear(); }

protected:
    /// Looks up the record of `_configId` in the scope's configuration service; null when none.
    void FindConfig(composition::Container& injectionScope);
    /// The record; raises `util::InvalidOperationException` naming the id when there is none.
    const config::ObjectConfig& Config() const;
    /// Whether the engine's own contact calls on this object go to the handlers (see the class).
    bool HandlesOwnContacts() const;

    std::string _configId;
    ContactSubscriptions _subscriptions;

private:
    std::shared_ptr<const config::ObjectsCollectionConfig> _objects;
    const config::ObjectConfig* _objectConfig = nullptr;
};

/// Costs a runner that enters it `Damage` health while its dangerous motion goes on: from the
/// start until its animation reports "OnStopMove", and again after "OnStartMove".
class Obstacle : public TrackObject, public engine::anim::AnimationEventReceiver {
public:
    /// Reads the record, sets the animator's "Speed" to its `Speed` and listens to every forwarder.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    void OnTriggerEnter(engine::physics::Collider& other) override;
    /// The dangerous motion starts.
    void OnStartMove() { _isMoving = true; }
    /// The dangerous motion stops.
    void OnStopMove() { _isMoving = false; }
    /// "OnStartMove" and "OnStopMove" from the animation.
    bool OnAnimationEvent(std::string_view name) override;

    /// Whether a runner entering now is hit.
    bool IsMoving() const noexcept { return _isMoving; }

    /// Scene-file fields: "_configId", "_animator", "_colliderHelpers".
    static void Describe(engine::FieldList<Obstacle>& fields);

private:
    void HandleTriggerEnter(engine::physics::Collider& other);

    engine::anim::Animator* _animator = nullptr;
    std::vector<ColliderHelper*> _colliderHelpers;
    bool _isMoving = true;
};

/// Eases a runner's speed multiplier to `SlowDownValue` as it enters, and back to 1 as it leaves,
/// each over `SlowingDownDuration` seconds.
class Puddle : public TrackObject {
public:
    /// Reads the record and listens to the forwarder's trigger enter and exit.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    void OnTriggerEnter(engine::physics::Collider& other) override;
    void OnTriggerExit(engine::physics::Collider& other) override;

    /// Scene-file fields: "_configId", "_colliderHelpers".
    static void Describe(engine::FieldList<Puddle>& fields);

private:
    void HandleTriggerEnter(engine::physics::Collider& other);
    void HandleTriggerExit(engine::physics::Collider& other);

    ColliderHelper* _colliderHelpers = nullptr;
};

/// Gives the first runner that enters it `Heal` health, once: it then shows its take effect and
/// hides its aura and its collider for the rest of the race.
class Heart : public TrackObject {
public:
    /// Reads the record and listens to the forwarder's trigger enter.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    void OnTriggerEnter(engine::physics::Collider& other) override;

    /// Whether a runner has taken the heart.
    bool IsTaken() const noexcept { return _taken; }

    /// Scene-file fields: "_configId", "_auraParticle", "_takeParticle", "_colliderHelper".
    static void Describe(engine::FieldList<Heart>& fields);

private:
    void HandleTriggerEnter(engine::physics::Collider& other);

    engine::anim::ParticleEffect* _auraParticle = nullptr;
    engine::anim::ParticleEffect* _takeParticle = nullptr;
    ColliderHelper* _colliderHelper = nullptr;
    bool _taken = false;
};

/// Carries what stands on it: a body that starts touching its forwarder's collider is made a
/// child of the forwarder's object, and becomes a scene root again when it stops touching. Its
/// animation reports when it moves, which bots read through `IsMoving`.
class MovingPlatform : public TrackObject, public engine::anim::AnimationEventReceiver, public IMovingPlatform {
public:
    /// Sets the animator's "Speed" to the record's `Speed` (raises without a record or an
    /// animator) and listens to the forwarder's collision enter and exit.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    void OnCollisionEnter(const engine::physics::Collision& collision) override;
    void OnCollisionExit(const engine::physics::Collision& collision) override;
    /// The platform starts moving.
    void OnStartMove() { _isMoving = true; }
    /// The platform stops.
    void OnStopMove() { _isMoving = false; }
    /// "OnStartMove" and "OnStopMove" from the animation.
    bool OnAnimationEvent(std::string_view name) override;

    /// Whether the platform moves now; a waypoint on it is not usable meanwhile.
    bool IsMoving() const noexcept override { return _isMoving; }

    /// Scene-file fields: "_configId", "_animator", "_colliderHelper".
    static void Describe(engine::FieldList<MovingPlatform>& fields);

private:
    void HandleCollisionEnter(const engine::physics::Collision& collision);
    void HandleCollisionExit(const engine::physics::Collision& collision);

    engine::anim::Animator* _animator = nullptr;
    ColliderHelper* _colliderHelper = nullptr;
    bool _isMoving = false;
};

/// The finish line: each runner that crosses it takes the race's next place, and the finish
/// effect plays.
class Finish : public TrackObject {
public:
    /// Listens to the forwarder's trigger enter.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    void OnTriggerEnter(engine::physics::Collider& other) override;

    /// Scene-file fields: "_colliderHelper", "_finishParticle".
    static void Describe(engine::FieldList<Finish>& fields);

private:
    void HandleTriggerEnter(engine::physics::Collider& other);

    ColliderHelper* _colliderHelper = nullptr;
    engine::anim::ParticleEffect* _finishParticle = nullptr;
};

}  // namespace gameplay
