#pragma once

#include <optional>
#include <vector>

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "config/CommonCollectionConfig.h"
#include "config/LevelConfig.h"
#include "engine/core/FieldList.h"
#include "gameplay/BaseSceneLogic.h"
#include "gameplay/PlaceController.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace engine {
class Transform;
}
namespace composition {
class CancelationTokensHolder;
class IDIService;
}  // namespace composition
namespace progression {
class PlayerModelService;
}

namespace gameplay {

class BotMovePoint;
class BotStickmanController;
class CameraController;
class GameplayUI;
class LoseUI;
class PlayerStickmanController;
class UserInputController;
class WinUI;

/// The level race. Injected after the screens and the camera rig: it reads the current level's
/// record, creates the player's runner at `_playerStartPosition` and one bot at each of
/// `_botStartPositions`, attaches the camera to the player and starts the race flow on the scene
/// token. The flow holds the player's runner and hides the joystick, shows the in-race screen,
/// waits the countdown, releases the runners, watches each frame for the player's finish or the
/// end of the level time, then shows the win or the lose screen. Exported into the scene scope.
class GameSceneLogic : public BaseSceneLogic,
                       public composition::IInjected,
                       public composition::AddToDIContainer<false> {
public:
    /// After the camera rig and the screens.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }

    /// Looks up the services, the level's records and the scene's screens; creates the runners
    /// and starts `GameProcess` (extra data ignored). A missing record, too few bot ids for the
    /// start positions or too few bot tags raise an error, and the race flow is not started;
    /// runners created until then stay.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// The race flow, until the win or lose screen is shown; ends with a cancellation when
    /// `token` is cancelled.
    tasks::IKiwoTask<> GameProcess(tasks::CancellationToken token);

    /// Moves the player on to the next level (saved) and loads it in the "Game" context.
    void NextLevel();
    /// Loads the current level again in the "Game" context.
    void Replay();
    /// Goes back to "LobbyScene" in the "Lobby" context.
    void Back();

    /// The player's runner (null before injection).
    PlayerStickmanController* PlayerStickman() const noexcept { return _playerStickmanController; }
    /// The bots' runners in start-position order.
    const std::vector<BotStickmanController*>& BotStickmen() const noexcept { return _botStickmanControllers; }
    /// The places of this race.
    const gameplay::PlaceController* RacePlaceController() const noexcept { return _placeController; }
    /// The race flow started by `Inject` (none when injection failed before it).
    const std::optional<tasks::IKiwoTask<>>& RaceTask() const noexcept { return _raceTask; }

    /// Ends the race flow (with a cancellation) and unlinks it from the scene token.
    void OnDestroy() override;

    /// Scene-file fields: "_playerStartPosition", "_botStartPositions", "_botMovePoints".
    static void Describe(engine::FieldList<GameSceneLogic>& fields);

private:
    engine::Transform* _playerStartPosition = nullptr;
    std::vector<engine::Transform*> _botStartPositions;
    std::vector<BotMovePoint*> _botMovePoints;

    GameplayUI* _gameplayUI = nullptr;
    CameraController* _cameraController = nullptr;
    WinUI* _winUI = nullptr;
    LoseUI* _loseUI = nullptr;
    composition::IDIService* _diService = nullptr;
    progression::PlayerModelService* _playerModelService = nullptr;
    composition::CancelationTokensHolder* _cancelationTokensHolder = nullptr;
    UserInputController* _userInputController = nullptr;
    PlayerStickmanController* _playerStickmanController = nullptr;
    std::vector<BotStickmanController*> _botStickmanControllers;
    std::optional<config::LevelConfig> _levelConfig;
    std::optional<config::UIConfig> _uiConfig;
    std::optional<config::CountdownTimerConfig> _countdownTimerConfig;
    gameplay::PlaceController* _placeController = nullptr;
    std::optional<tasks::IKiwoTask<>> _raceTask;
    /// Ends the race flow: cancelled by the scene token and by the component's destruction.
    std::optional<tasks::CancellationTokenSource> _raceSource;
    /// The link of `_raceSource` to the scene token.
    tasks::CancellationTokenRegistration _sceneLink;
};

}  // namespace gameplay
