/*
 * Adds the player's own effects to the common runner: a hit effect borrowed from the camera rig
 * and a crown that disappears on death. The overrides run the base behaviour first.
 */
#include "gameplay/PlayerStickmanController.h"

#include "composition/Container.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "gameplay/CameraController.h"
#include "gameplay/ColliderHelper.h"

namespace gameplay {

void PlayerStickmanController::Inject(composition::Container& injectionScope,
                                      const composition::IExtraData* extraData) {
    BaseStickmanController::Inject(injectionScope, extraData);
    // Unlike the crown, this effect is not a scene field; until injection it is null and hits play
    // nothing.
    _heartParticle = injectionScope.Locate<CameraController>().HeartParticle();
}

void PlayerStickmanController::Hit(int damage) {
    BaseStickmanController::Hit(damage);
    if (_heartParticle) _heartParticle->Play();
}

void PlayerStickmanController::Death() {
    BaseStickmanController::Death();
    // The whole crown object is deactivated, not just its effect.
    if (_crownParticle) _crownParticle->GetTransform().Owner().SetActive(false);
}

void PlayerStickmanController::Describe(engine::FieldList<PlayerStickmanController>& fields) {
    DescribeStickman(fields);
    fields.Field("_crownParticle", &PlayerStickmanController::_crownParticle);
}

}  // namespace gameplay
