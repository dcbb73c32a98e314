#pragma once

#include "gameplay/BaseStickmanController.h"

namespace engine::anim {
class ParticleEffect;
}

namespace gameplay {

/// The player's runner: every hit plays the camera rig's hit effect, and a death hides the crown.
class PlayerStickmanController : public BaseStickmanController {
public:
    /// The base injection, then the camera rig's hit effect from `CameraController` in the scope.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;
    /// As the base (with the refill and respawn at zero), then plays the hit effect.
    void Hit(int damage) override;
    /// The base death, then hides the crown's object.
    void Death() override;

    /// The crown effect of the template.
    engine::anim::ParticleEffect* CrownParticle() const noexcept { return _crownParticle; }
    /// The hit effect taken from the camera rig (null before injection).
    engine::anim::ParticleEffect* HeartParticle() const noexcept { return _heartParticle; }

    /// Scene-file fields: those of every runner, then "_crownParticle".
    static void Describe(engine::FieldList<PlayerStickmanController>& fields);

private:
    engine::anim::ParticleEffect* _crownParticle = nullptr;
    engine::anim::ParticleEffect* _heartParticle = nullptr;
};

}  // namespace gameplay
