/*
 * Links a runner's configuration record to its health, skin and race result, leaving movement to
 * the component beside it. Injection must come first: it fetches the record that the health refill
 * and the skin choice read, and the place counter that finishing needs. Damage that uses up the
 * health ends in a respawn, while finishing and death both turn input off and then fire an
 * animation trigger.
 */
#include "gameplay/BaseStickmanController.h"

#include <typeinfo>

#include "composition/Container.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/Animator.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"
#include "gameplay/BaseMoveController.h"
#include "gameplay/ColliderHelper.h"
#include "gameplay/StickmanSkin.h"
#include "util/Errors.h"

namespace gameplay {

void BaseStickmanController::Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) {
    // The cast is checked before any member is written, so data of the wrong kind leaves the
    // earlier state as it was.
    if (extraData) {
        const auto* data = dynamic_cast<const ExtraData*>(extraData);
        if (!data) throw std::bad_cast();
        _configId = data->Id;
        _placeController = data->PlaceController;
    } else {
        _configId.reset();
        _placeController = nullptr;
    }
    _baseMoveController = GetTransform().Owner().GetComponent<BaseMoveController>();
    _rigidbody = GetTransform().Owner().GetComponent<engine::physics::RigidBody>();

    const auto& configs = injectionScope.Locate<config::RemoteConfigsService>();
    // The record pointer below points into this collection, so the two must be replaced together.
    _stickmans = configs.StickmansCollectionConfig;
    _stickmanConfig = _stickmans ? _stickmans->GetById(_configId) : nullptr;
    if (!_stickmanConfig) {
        throw util::InvalidOperationException("There is no runner configuration with the id '" +
                                              _configId.value_or("<none>") + "'");
    }
    _health = _stickmanConfig->Health;
    SetSkin();
}

// Damage beyond the remaining health is not carried over: with 3 left, a hit of 5 gives -2, and
// the health then restarts at the configured value.
void BaseStickmanController::Hit(int damage) {
    _health -= damage;
    if (_health > 0) return;
    if (!_stickmanConfig) throw util::InvalidOperationException("A runner that was never injected was hit");
    _health = _stickmanConfig->Health;
    if (!_baseMoveController) throw util::InvalidOperationException("The runner has no movement component to respawn");
    _baseMoveController->Respawn();
}

void BaseStickmanController::Heal(int healValue) { _health += healValue; }

// Each call draws a new place from the counter, so call it once per runner and race.
void BaseStickmanController::Finish() {
    if (!_placeController) throw util::InvalidOperationException("The runner has no place counter to finish with");
    _place = _placeController->NextPlace();
    if (_baseMoveController) _baseMoveController->TurnOffInput();
    Trigger(_place == gameplay::Place::First ? "Win" : "Lose");
}

void BaseStickmanController::Death() {
    if (_baseMoveController) _baseMoveController->TurnOffInput();
    if (_colliderHelper) _colliderHelper->GetTransform().Owner().SetActive(false);
    if (_rigidbody) _rigidbody->SetUseGravity(false);
    GetTransform().SetParent(nullptr);
    Trigger("Death");
}

void BaseStickmanController::Trigger(const char* name) {
    if (_animator) _animator->SetTrigger(name);
}

void BaseStickmanController::SetSkin() {
    // A missing or null group counts as having no masks, so any index may be asked about.
    const auto childCount = [this](std::size_t group) {
        return group < _skins.size() && _skins[group] ? _skins[group]->Children().size() : std::size_t{0};
    };
    const SkinChoice choice = ChooseSkin(_stickmanConfig->Color, _stickmanConfig->Mask, _skins.size(), childCount);
    if (choice.Group >= _skins.size() || !_skins[choice.Group]) {
        throw util::InvalidOperationException("The runner has no skin group " + std::to_string(choice.Group));
    }
    engine::Transform& group = *_skins[choice.Group];
    if (choice.Mask >= group.Children().size()) {
        throw util::InvalidOperationException("The skin group '" + group.Owner().Name() + "' has no mask child " +
                                              std::to_string(choice.Mask));
    }
    // Nothing here hides other groups or masks, so those must already be inactive.
    group.Owner().SetActive(true);
    group.Children()[choice.Mask]->Owner().SetActive(true);
}

}  // namespace gameplay
