#pragma once

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace engine {
class Transform;
}
namespace engine::anim {
class ParticleEffect;
class PositionConstraint;
}  // namespace engine::anim
namespace engine::render {
class Camera;
}

namespace gameplay {

/// The scene's camera rig: it follows the player's runner through a position constraint whose
/// source is attached to the runner and detached while the runner falls. Injected first;
/// exported into the scene scope.
class CameraController : public engine::Component,
                         public composition::IInjected,
                         public composition::AddToDIContainer<false> {
public:
    /// The camera rig is injected before everything else.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::Camera; }
    /// Nothing to look up.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Follows `target` too, with weight 1 (once: a target followed already is not added again).
    void Attach(engine::Transform& target);
    /// Stops following the first source (nothing when it follows none).
    void Detach();

    /// The camera of the screen UI.
    engine::render::Camera* UICamera() const noexcept { return _uiCamera; }
    /// The camera of the 3D scene.
    engine::render::Camera* SceneCamera() const noexcept { return _sceneCamera; }
    /// The particle effect shown when the player is hit.
    engine::anim::ParticleEffect* HeartParticle() const noexcept { return _heartParticle; }
    /// The constraint that moves the rig.
    engine::anim::PositionConstraint* PositionConstraint() const noexcept { return _positionConstraint; }

    /// Scene-file fields: "_uiCamera", "_sceneCamera", "_positionConstraint", "_heartParticle".
    static void Describe(engine::FieldList<CameraController>& fields);

private:
    engine::render::Camera* _uiCamera = nullptr;
    engine::render::Camera* _sceneCamera = nullptr;
    engine::anim::PositionConstraint* _positionConstraint = nullptr;
    engine::anim::ParticleEffect* _heartParticle = nullptr;
};

}  // namespace gameplay
