#pragma once

#include "composition/AddToDIContainerAttribute.h"
#include "engine/core/FieldList.h"
#include "gameplay/BaseMoveController.h"

namespace gameplay {

class CameraController;
class UserInputController;

/// The player's runner: every physics step its target is one joystick deflection ahead of the
/// body on the ground plane. Turning input off hides the joystick; a fall detaches the camera,
/// and the respawn attaches it again. Exported into the scene scope.
class PlayerMoveController : public BaseMoveController, public composition::AddToDIContainer<false> {
public:
    /// Looks up the scene's input and camera rig (either may be absent), then injects the base.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;
    /// Heads where the joystick points while it is active and enabled, then moves.
    void FixedUpdate() override;
    /// Detaches the camera and starts the base fall; the task returned is already complete.
    tasks::IKiwoTask<> Fall(tasks::CancellationToken token) override;
    /// Stops the runner and hides the joystick.
    void TurnOffInput() override;
    /// Enables the component and shows the joystick.
    void TurnOnInput() override;
    /// Respawns and attaches the camera to the runner.
    void Respawn() override;

    /// The scene's input.
    UserInputController* GetUserInputController() const noexcept { return _userInputController; }
    /// The scene's camera rig.
    CameraController* GetCameraController() const noexcept { return _cameraController; }

    /// Scene-file fields: "_animator".
    static void Describe(engine::FieldList<PlayerMoveController>& fields);

private:
    UserInputController* _userInputController = nullptr;
    CameraController* _cameraController = nullptr;
};

}  // namespace gameplay
