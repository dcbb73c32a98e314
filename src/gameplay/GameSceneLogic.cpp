/*
 * Sets up one level race and runs it as a coroutine. Inject gathers the services, copies the
 * settings it needs, creates the runners and, as its last step, starts GameProcess, which relies
 * on the members filled before it. GameProcess checks the race once a frame on game time and
 * finishes by showing a game-over screen. Its cancellation source is cancelled by the scene token
 * or by OnDestroy, whichever comes first. The screens' button events lead to Replay, Back and
 * NextLevel, which leave the race by changing the context.
 */
#include "gameplay/GameSceneLogic.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "composition/IDIService.h"
#include "composition/ObjectsFactory.h"
#include "config/RemoteConfigsService.h"
#include "config/StickmanConfig.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThread.h"
#include "engine/core/NextFrame.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "gameplay/BotMoveController.h"
#include "gameplay/BotMovePoint.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/CameraController.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/LoseUI.h"
#include "gameplay/PlayerMoveController.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/UserInputController.h"
#include "gameplay/WinUI.h"
#include "progression/PlayerModelService.h"
#include "tasks/AsyncStateMachineTask.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace gameplay {

namespace {

/// `*record`, or a `util::NullReferenceException` saying which record is missing.
template <class T>
const T& Required(const T* record, const std::string& what) {
    // The result refers to the caller's record, so it must be copied or its collection held for as
    // long as it is used.
    if (!record) throw util::NullReferenceException("The configuration has no " + what);
    return *record;
}

/// The name of the current level of the player's progress.
std::string CurrentLevelName(const progression::PlayerModelService& service) {
    // The name serves both as the id of the level record in Inject and as the scene name given to
    // ChangeContext, so records and scenes must be named alike.
    if (!service.LevelsModel) throw util::NullReferenceException("The player's levels model is not loaded");
    return progression::SceneName(service.LevelsModel->CurrentLevel);
}

/// The template named `name` from the built-in resources.
engine::TemplateRef LoadRunnerTemplate(const std::optional<std::string>& name) {
    if (!name || name->empty()) throw util::NullReferenceException("A runner record names no template");
    return engine::TemplateRef{*name, engine::Resources::Current().LoadTemplate(*name)};
}

}  // namespace

void GameSceneLogic::Describe(engine::FieldList<GameSceneLogic>& fields) {
    fields.Field<engine::Transform*>("_playerStartPosition", &GameSceneLogic::_playerStartPosition)
        .Field<std::vector<engine::Transform*>>("_botStartPositions", &GameSceneLogic::_botStartPositions)
        .Field<std::vector<BotMovePoint*>>("_botMovePoints", &GameSceneLogic::_botMovePoints);
}

void GameSceneLogic::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _diService = &injectionScope.Locate<composition::IDIService>();
    _cancelationTokensHolder = &injectionScope.Locate<composition::CancelationTokensHolder>();
    _playerModelService = &injectionScope.Locate<progression::PlayerModelService>();
    auto& configs = injectionScope.Locate<config::RemoteConfigsService>();

    // The collections are replaced as a whole by a refresh: hold the ones read here.
    const auto levels = configs.LevelsCollectionConfig;
    const auto common = configs.CommonCollectionConfig;
    const auto stickmans = configs.StickmansCollectionConfig;

    const std::string levelName = CurrentLevelName(*_playerModelService);
    // The assignment copies the record into the member, so the running race keeps its settings
    // when a refresh replaces the collection.
    _levelConfig = Required(levels ? levels->GetById(levelName) : nullptr, "level record '" + levelName + "'");
    const auto& commonRecord = Required(common.get(), "common settings");
    _uiConfig = Required(commonRecord.UIConfig ? &*commonRecord.UIConfig : nullptr, "screen settings");
    _countdownTimerConfig = Required(commonRecord.CountdownTimerConfig ? &*commonRecord.CountdownTimerConfig : nullptr,
                                     "countdown settings");

    _userInputController = &injectionScope.Locate<UserInputController>();
    _cameraController = &injectionScope.Locate<CameraController>();
    _gameplayUI = &injectionScope.Locate<GameplayUI>();
    _winUI = &injectionScope.Locate<WinUI>();
    _loseUI = &injectionScope.Locate<LoseUI>();

    // GameplayUI::Hide clears both events, so these subscriptions last only until the in-race
    // screen is hidden.
    _gameplayUI->OnReplayButtonClickEvent.Subscribe([this] { Replay(); });
    _gameplayUI->OnBackButtonClickEvent.Subscribe([this] { Back(); });

    composition::ObjectsFactory& factory = _diService->ObjectsFactory();
    // Created before the runners, because their extra data carries a pointer to it.
    _placeController = &factory.CreateNewInstance<gameplay::PlaceController>(nullptr);

    if (!_playerStartPosition) throw util::NullReferenceException("The level has no player start position");
    // The deduced return type is a value, so the caller gets its own copy of the record. An absent
    // id appears as '' in the error.
    const auto findRunner = [&](const std::optional<std::string>& id, const std::string& what) {
        const auto* record = stickmans ? stickmans->GetById(id) : nullptr;
        return Required(record, what + " runner record '" + id.value_or("") + "'");
    };
    const config::StickmanConfig playerConfig = findRunner(_levelConfig->Player, "player");
    const BaseStickmanController::ExtraData playerData(playerConfig.Id.value_or(""), _placeController);
    const composition::IdExtraData playerMoveData(playerConfig.Id.value_or(""));
    // The callback picks extra data by component type and gives none to other components. The
    // pointers lead to locals of this method, so they must not be kept beyond it.
    _playerStickmanController = factory.CreateNewSceneObjectInstance<PlayerStickmanController>(
        LoadRunnerTemplate(playerConfig.Prefab), _playerStartPosition->Position(), _playerStartPosition->Rotation(),
        nullptr, [&](engine::Component& component) -> const composition::IExtraData* {
            if (dynamic_cast<PlayerStickmanController*>(&component)) return &playerData;
            if (dynamic_cast<PlayerMoveController*>(&component)) return &playerMoveData;
            return nullptr;
        });
    if (!_playerStickmanController) {
        throw util::InvalidOperationException("The player's template '" + playerConfig.Prefab.value_or("") +
                                              "' has no PlayerStickmanController on its root object");
    }

    // A copy, because the loop below removes each tag it hands out and the shared configuration
    // must stay as it is.
    std::vector<std::string> botTags = commonRecord.BotTags.value_or(std::vector<std::string>{});
    _botStickmanControllers.clear();
    const std::vector<std::string> noBots;
    const std::vector<std::string>& botIds = _levelConfig->Bots ? *_levelConfig->Bots : noBots;
    for (std::size_t i = 0; i < _botStartPositions.size(); ++i) {
        // Ids and start positions are paired by index. Surplus ids are ignored, but three ids for
        // four positions throw at index 3, when three bots already exist.
        if (i >= botIds.size()) {
            throw std::out_of_range("Level '" + levelName + "' names " + std::to_string(botIds.size()) + " bots for " +
                                    std::to_string(_botStartPositions.size()) + " start positions");
        }
        const config::StickmanConfig botConfig = findRunner(botIds[i], "bot");
        const int random = engine::Random::Range(0, static_cast<int>(botTags.size()));
        // Once the tags are used up the size is 0, so whatever index was drawn fails here instead
        // of reading outside the vector.
        if (static_cast<std::size_t>(random) >= botTags.size()) {
            throw std::out_of_range("No bot tag is left for bot " + std::to_string(i) + " of level '" + levelName +
                                    "'");
        }
        engine::Transform* start = _botStartPositions[i];
        if (!start) throw util::NullReferenceException("Bot start position " + std::to_string(i) + " is empty");
        const BotStickmanController::ExtraData botData(botConfig.Id.value_or(""), _placeController,
                                                       botTags[static_cast<std::size_t>(random)]);
        const BotMoveController::ExtraData botMoveData(botConfig.Id.value_or(""), _botMovePoints);
        auto* bot = factory.CreateNewSceneObjectInstance<BotStickmanController>(
            LoadRunnerTemplate(botConfig.Prefab), start->Position(), start->Rotation(), nullptr,
            [&](engine::Component& component) -> const composition::IExtraData* {
                if (dynamic_cast<BotStickmanController*>(&component)) return &botData;
                if (dynamic_cast<BotMoveController*>(&component)) return &botMoveData;
                return nullptr;
            });
        if (!bot) {
            throw util::InvalidOperationException("The bot's template '" + botConfig.Prefab.value_or("") +
                                                  "' has no BotStickmanController on its root object");
        }
        _botStickmanControllers.push_back(bot);
        // Keeps an entry from being given to two bots: from A, B, C a draw of 1 takes B, and the
        // next bot draws from A and C.
        botTags.erase(botTags.begin() + random);
    }

    _cameraController->Attach(_playerStickmanController->GetTransform());

    // The flow ends with the scene token, and with this component should it go first.
    tasks::CancellationTokenSource race;
    _sceneLink.Dispose();
    // The callback holds its own handle to the source rather than this component, so running it
    // does not touch the component's members.
    _sceneLink = _cancelationTokensHolder->SceneToken().Register([race]() mutable { race.Cancel(); });
    _raceSource = race;
    // Started last, since the flow uses the runners, screens and settings stored above.
    _raceTask = GameProcess(race.Token());
    tasks::KiwoTasksUtilities::RethrowError(*_raceTask, true);
}

// Waits in three places: the countdown, each frame of the race and the delay before the result. A
// cancellation leaves the coroutine from the wait it interrupts, so the steps after it do not run
// and no game-over screen appears.
tasks::IKiwoTask<> GameSceneLogic::GameProcess(tasks::CancellationToken token) {
    // Stays null until the outcome is known. Both breaks out of the loop come after it is set, so
    // the final Show has a screen to work on.
    GameOverUI* currentGameOverScreen = nullptr;
    auto* playerMove = _playerStickmanController->Owner().GetComponent<PlayerMoveController>();
    if (!playerMove) throw util::InvalidOperationException("The player's runner has no PlayerMoveController");
    // The player's runner comes to life moving; like the bots it waits for the start, and the
    // joystick stays hidden until then.
    playerMove->TurnOffInput();
    _gameplayUI->Show();
    // Created straight after Show with no suspension in between, so this wait and the countdown's
    // words start from the same moment and end together.
    const tasks::IKiwoTask<> countdown =
        tasks::KiwoTasksUtilities::Delay(std::chrono::seconds(_countdownTimerConfig->CountdownSeconds), token);
    co_await countdown;
    _gameplayUI->ActivateTimer();

    playerMove->TurnOnInput();
    for (BotStickmanController* bot : _botStickmanControllers) {
        // A bot without a move controller is skipped, whereas the player's runner must have one,
        // as checked at the start.
        if (auto* move = bot->Owner().GetComponent<BotMoveController>()) move->TurnOnInput();
    }

    // The level time runs on the engine's game time, so a change of the wall clock neither ends
    // nor stretches a race, and a paused game does not lose any of it.
    const engine::Duration finishTime =
        engine::MainThread::CurrentGameTime() + std::chrono::seconds(_levelConfig->LevelTime);
    while (true) {
        // The finish is tested before the time, so a player who arrives in the very frame in which
        // the time runs out still gets a place.
        const Place place = _playerStickmanController->Place();
        if (place != Place::NotFinished) {
            // Only first place wins. Places from second on get the lose screen and its replay
            // button, yet keep the status Finished, so the phrase names the place and not a
            // time-out.
            if (place == Place::First) {
                currentGameOverScreen = _winUI;
                _winUI->OnNextLevelButtonClickEvent.Subscribe([this] { NextLevel(); });
            } else {
                currentGameOverScreen = _loseUI;
                _loseUI->OnReplayButtonClickEvent.Subscribe([this] { Replay(); });
            }
            currentGameOverScreen->SetStatus(GameOverStatus::Finished, place);
            break;
        }
        const engine::Duration remaining = finishTime - engine::MainThread::CurrentGameTime();
        // The cast drops the fraction, so the time-out comes once less than a whole second
        // remains. With a LevelTime of 60, 1.0 seconds left goes on and 0.99 seconds left ends the
        // race.
        if (std::chrono::duration_cast<std::chrono::seconds>(remaining).count() <= 0) {
            currentGameOverScreen = _loseUI;
            _loseUI->OnReplayButtonClickEvent.Subscribe([this] { Replay(); });
            _loseUI->SetStatus(GameOverStatus::TimeOut, Place::NotFinished);
            // Bots are stopped only on a time-out; after the player's finish they run on. The
            // player is stopped below in both cases.
            for (BotStickmanController* bot : _botStickmanControllers) {
                if (auto* move = bot->Owner().GetComponent<BotMoveController>()) move->TurnOffInput();
            }
            break;
        }
        co_await engine::NextFrame{};
        // The frame wait takes no token, so cancellation is checked here, before the next pass
        // reads the runner again.
        token.ThrowIfCancellationRequested();
    }

    _userInputController->Deactivate();
    _gameplayUI->Hide();
    playerMove->TurnOffInput();
    // Converting through float seconds keeps the fraction: a DelayToShowUI of 1.5 waits one and a
    // half seconds.
    const tasks::IKiwoTask<> delayToShow = tasks::KiwoTasksUtilities::Delay(
        std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(_uiConfig->DelayToShowUI)), token);
    co_await delayToShow;
    currentGameOverScreen->Show();
}

void GameSceneLogic::NextLevel() {
    // Must come first, because the name on the next line is read from the model's current level.
    _playerModelService->LevelsModel->NextLevel();
    _diService->ChangeContext("Game", nullptr, CurrentLevelName(*_playerModelService));
}

void GameSceneLogic::Replay() { _diService->ChangeContext("Game", nullptr, CurrentLevelName(*_playerModelService)); }

void GameSceneLogic::Back() { _diService->ChangeContext("Lobby", nullptr, "LobbyScene"); }

void GameSceneLogic::OnDestroy() {
    _sceneLink.Dispose();
    if (_raceSource) {
        tasks::CancellationTokenSource source = *_raceSource;
        // The member is emptied before Cancel, so a second call, or code that Cancel runs at once,
        // finds no source left to cancel.
        _raceSource.reset();
        source.Cancel();
    }
}

}  // namespace gameplay
