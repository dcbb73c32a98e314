#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composition/IExtraData.h"
#include "composition/IInjected.h"
#include "config/StickmanConfig.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Transform.h"
#include "gameplay/Place.h"
#include "gameplay/PlaceController.h"

namespace engine::anim {
class Animator;
}
namespace engine::physics {
class RigidBody;
}
namespace config {
struct StickmansCollectionConfig;
}

namespace gameplay {

class BaseMoveController;
class ColliderHelper;

/// A runner's health, look and finishing place, beside its movement component. Hits from
/// obstacles take health; at zero or less it is refilled and the runner respawns at its start.
/// Heals have no upper bound. Crossing the finish takes the race's next place.
class BaseStickmanController : public engine::Component, public composition::IInjected {
public:
    /// What a runner is built with: its configuration id and the race's place counter.
    class ExtraData : public composition::IdExtraData {
    public:
        /// Data naming the record `id`, for a race counting places with `placeController`.
        ExtraData(std::string id, gameplay::PlaceController* placeController)
            : IdExtraData(std::move(id)), PlaceController(placeController) {}

        /// The race's place counter.
        gameplay::PlaceController* PlaceController;
    };

    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }

    /// Takes the configuration id and the place counter from `extraData` (which must be an
    /// `ExtraData`; `std::bad_cast` otherwise; none without it), finds the movement component
    /// and the body on the same object, reads the runner's record from the configuration
    /// service, fills the health and shows the skin. Raises `util::InvalidOperationException`
    /// when the configuration has no record of the id.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Takes `damage` off the health; at 0 or less the health is refilled and the runner respawns.
    virtual void Hit(int damage);
    /// Adds `healValue` to the health, beyond the configured health too.
    virtual void Heal(int healValue);
    /// Switches input off, hides the collider's object, switches gravity off, detaches the
    /// runner to the scene root and plays "Death". Nothing in the race calls it.
    virtual void Death();

    /// Takes the next place of the race, switches input off and plays "Win" for the first place,
    /// "Lose" for any other. Raises `util::InvalidOperationException` without a place counter.
    void Finish();

    /// The current health.
    int Health() const noexcept { return _health; }
    /// The place taken at the finish; `NotFinished` before.
    gameplay::Place Place() const noexcept { return _place; }
    /// The runner's record (null before injection).
    const config::StickmanConfig* StickmanConfig() const noexcept { return _stickmanConfig; }
    /// The configuration id given at injection.
    const std::optional<std::string>& ConfigId() const noexcept { return _configId; }

protected:
    /// Lists the fields every runner has ("_animator", "_colliderHelper", "_skins"); derived
    /// types call it from their `Describe`.
    template <class T>
    static void DescribeStickman(engine::FieldList<T>& fields) {
        fields.template Field<engine::anim::Animator*>("_animator", &BaseStickmanController::_animator)
            .template Field<ColliderHelper*>("_colliderHelper", &BaseStickmanController::_colliderHelper)
            .template Field<std::vector<engine::Transform*>>("_skins", &BaseStickmanController::_skins);
    }

    /// The runner's animator; null when the template has none.
    engine::anim::Animator* _animator = nullptr;
    /// The runner's collider forwarder.
    ColliderHelper* _colliderHelper = nullptr;
    /// One skin group per colour, in `StickmanColor` order; each group's children are the masks.
    std::vector<engine::Transform*> _skins;
    /// The movement component on the same object.
    BaseMoveController* _baseMoveController = nullptr;
    /// The body on the same object.
    engine::physics::RigidBody* _rigidbody = nullptr;

private:
    /// Shows one colour group and one of its mask children, chosen from the configuration.
    void SetSkin();
    /// Sets an animation trigger when there is an animator.
    void Trigger(const char* name);

    /// Keeps the record alive while the runner uses it (records are replaced, not changed).
    std::shared_ptr<const config::StickmansCollectionConfig> _stickmans;
    const config::StickmanConfig* _stickmanConfig = nullptr;
    gameplay::PlaceController* _placeController = nullptr;
    std::optional<std::string> _configId;
    gameplay::Place _place = gameplay::Place::NotFinished;
    int _health = 0;
};

}  // namespace gameplay
