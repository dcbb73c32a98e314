/*
 * Steers the player's runner from the on-screen joystick and leaves the movement itself to the
 * base controller. Each physics step turns the deflection into a target near the body, then runs
 * the base step. The camera rig is released when a fall starts and attached again by the respawn.
 * Both helpers may be null, so their uses are guarded.
 */
#include "gameplay/PlayerMoveController.h"

#include "composition/Container.h"
#include "engine/anim/Animator.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/FloatingJoystick.h"
#include "gameplay/CameraController.h"
#include "gameplay/UserInputController.h"
#include "tasks/KiwoTasksUtilities.h"

namespace gameplay {

void PlayerMoveController::Describe(engine::FieldList<PlayerMoveController>& fields) { DescribeBase(fields); }

void PlayerMoveController::Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) {
    // Looked up only when the scene has them: the container would otherwise build loose ones.
    _userInputController =
        injectionScope.IsRegistered<UserInputController>() ? &injectionScope.Locate<UserInputController>() : nullptr;
    _cameraController =
        injectionScope.IsRegistered<CameraController>() ? &injectionScope.Locate<CameraController>() : nullptr;
    BaseMoveController::Inject(injectionScope, extraData);
}

void PlayerMoveController::FixedUpdate() {
    engine::ui::FloatingJoystick* joystick = _userInputController ? _userInputController->Joystick() : nullptr;
    if (joystick && joystick->IsActiveAndEnabled()) {
        // A body at (2, 0, 5) with a deflection of (0.6, -0.8) gets the target (2.6, 0, 4.2); the
        // height is kept.
        const engine::Vector3 position = BodyPosition();
        MoveTo(engine::Vector3(position.x + joystick->Horizontal(), position.y, position.z + joystick->Vertical()));
    }
    BaseMoveController::FixedUpdate();
}

tasks::IKiwoTask<> PlayerMoveController::Fall(tasks::CancellationToken token) {
    if (_cameraController) _cameraController->Detach();
    // The base fall is not awaited, so a caller awaiting the returned task continues before the
    // fall has ended.
    tasks::KiwoTasksUtilities::RethrowError(BaseMoveController::Fall(token), true);
    return tasks::KiwoTasksUtilities::CompletedTask();
}

void PlayerMoveController::TurnOffInput() {
    StopMove();
    if (_userInputController) _userInputController->Deactivate();
}

void PlayerMoveController::TurnOnInput() {
    SetEnabled(true);
    if (_userInputController) _userInputController->Activate();
}

void PlayerMoveController::Respawn() {
    // The base respawn comes first, so the camera is attached to the runner as the respawn left
    // it.
    BaseMoveController::Respawn();
    if (_cameraController) _cameraController->Attach(GetTransform());
}

}  // namespace gameplay
