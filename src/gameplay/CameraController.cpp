#include "gameplay/CameraController.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/anim/PositionConstraint.h"
#include "engine/core/FieldCodec.h"
#include "engine/render/Camera.h"
#include "util/Errors.h"

namespace gameplay {

void CameraController::Describe(engine::FieldList<CameraController>& fields) {
    fields.Field("_uiCamera", &CameraController::_uiCamera)
        .Field("_sceneCamera", &CameraController::_sceneCamera)
        .Field("_positionConstraint", &CameraController::_positionConstraint)
        .Field("_heartParticle", &CameraController::_heartParticle);
}

void CameraController::Inject(composition::Container&, const composition::IExtraData*) {}

void CameraController::Attach(engine::Transform& target) {
    if (!_positionConstraint)
        throw util::InvalidOperationException("The camera rig " + Owner().Name() + " has no position constraint");
    // A runner respawned without having fallen (beaten) is followed already: a second entry would
    // outlive the next fall's detach and keep the camera on the falling runner.
    for (const engine::anim::ConstraintSource& source : _positionConstraint->Sources) {
        if (source.Source == &target) return;
    }
    _positionConstraint->AddSource(target, 1.0f);
}

void CameraController::Detach() {
    if (_positionConstraint && _positionConstraint->SourceCount() > 0) _positionConstraint->RemoveSource(0);
}

}  // namespace gameplay
