/*
 * Runs the lobby scene: one button changes to the "Game" context on the player's current level,
 * the other downloads the configuration. A refresh runs as a chain: show the blocker and shake the
 * indicator, wait for the download, then turn the indicator back, colour it and lift the blocker
 * after a pause. Success and failure share the same ending and differ in the colour passed. The
 * handlers capture a shared flag that OnDestroy clears, and test it before they touch the
 * component.
 */
#include "gameplay/LobbySceneLogic.h"

#include <chrono>

#include "composition/Container.h"
#include "composition/IDIService.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "progression/PlayerModelService.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace gameplay {

namespace {

// The indicator starts a refresh in this colour, because an earlier refresh may have left it green
// or red.
constexpr engine::Color White{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color Green{0.0f, 1.0f, 0.0f, 1.0f};
constexpr engine::Color Red{1.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

void LobbySceneLogic::Describe(engine::FieldList<LobbySceneLogic>& fields) {
    fields.Field<engine::ui::Button*>("_playButton", &LobbySceneLogic::_playButton)
        .Field<engine::ui::Button*>("_refreshConfigsButton", &LobbySceneLogic::_refreshConfigsButton)
        .Field<engine::GameObject*>("_inputBloker", &LobbySceneLogic::_inputBloker)
        .Field<engine::ui::Image*>("_strobber", &LobbySceneLogic::_strobber);
}

// Both buttons are optional: a scene without one gets no handler for it.
void LobbySceneLogic::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _remoteConfigsService = &injectionScope.Locate<config::RemoteConfigsService>();
    _diService = &injectionScope.Locate<composition::IDIService>();
    _playerModelService = &injectionScope.Locate<progression::PlayerModelService>();
    if (_playButton) _playButton->OnClick().Subscribe([this] { PlayLastLevel(); });
    if (_refreshConfigsButton) _refreshConfigsButton->OnClick().Subscribe([this] { RefreshConfigs(); });
}

void LobbySceneLogic::PlayLastLevel() {
    // Inject sets the root service before the player model, so passing this check also means
    // `_diService` is set.
    if (!_playerModelService || !_playerModelService->LevelsModel) {
        throw util::InvalidOperationException("The lobby was not injected with the player's levels model");
    }
    _diService->ChangeContext("Game", nullptr, progression::SceneName(_playerModelService->LevelsModel->CurrentLevel));
}

void LobbySceneLogic::RefreshConfigs() {
    if (!_remoteConfigsService) throw util::InvalidOperationException("The lobby was not injected");
    if (_inputBloker) _inputBloker->SetActive(true);
    if (_strobber) {
        _strobber->Color = White;
        // A shake still running has to end before the next one starts; otherwise the start
        // positions read below would include its offset.
        StopShake();
        engine::Transform& transform = _strobber->GetTransform();
        _shake = engine::tween::TweenManager::Current()
                     .Shake(transform, ShakeDuration, ShakeStrength, ShakeVibrato, ShakeRandomness, false, true)
                     .SetLoops(-1, engine::tween::LoopType::Incremental)
                     .SetLink(_strobber->Owner());
        // A screen object is laid out by its rectangle, which ignores the transform's position: the
        // shake's offset from where the transform was moves the rectangle's anchored position.
        if (auto* rect = _strobber->Owner().GetComponent<engine::ui::RectTransform>()) {
            // With a transform start x of 5, a shaken x of 12 gives an offset of 7, so a rectangle
            // that started at 100 is placed at 107.
            const engine::Vector3 transformStart = transform.LocalPosition();
            _shakenRect = rect;
            _shakenRectStart = rect->AnchoredPosition;
            _shake.OnUpdate([this, alive = _alive, transformStart] {
                if (!*alive || !_shakenRect) return;
                const engine::Vector3 offset = _strobber->GetTransform().LocalPosition() - transformStart;
                _shakenRect->AnchoredPosition = _shakenRectStart + engine::Vector2(offset.x, offset.y);
            });
        }
    }
    // The handlers hold their own reference to the flag, so it can still be read after the
    // component is gone.
    const std::shared_ptr<bool> alive = _alive;
    _remoteConfigsService->UpdateConfigs()
        .Done([this, alive] {
            if (*alive) FinishRefresh(Green);
        })
        .Fail([this, alive](const std::exception_ptr&) {
            if (*alive) FinishRefresh(Red);
        });
}

void LobbySceneLogic::FinishRefresh(const engine::Color& color) {
    const std::shared_ptr<bool> alive = _alive;
    // The flag is tested again after the delay, because the component can be destroyed during that
    // second.
    const auto unblock = [this, alive] {
        tasks::KiwoTasksUtilities::Delay(std::chrono::seconds(1)).Done([this, alive] {
            if (*alive && _inputBloker) _inputBloker->SetActive(false);
        });
    };
    // Without an indicator there is no animation to wait for, but the blocker still has to go.
    if (!_strobber) {
        unblock();
        return;
    }
    StopShake();
    engine::tween::TweenManager& tweens = engine::tween::TweenManager::Current();
    // The steps follow one another through their completion handlers: 0.3 s of turning, 1 s of
    // colouring and the 1 s delay keep the blocker up about 2.3 s after the download ends.
    tweens.Rotate(_strobber->GetTransform(), engine::IdentityRotation(), ResetRotationDuration)
        .SetLink(_strobber->Owner())
        .OnComplete([this, alive, color, unblock] {
            if (!*alive) return;
            engine::tween::TweenManager::Current()
                .ColorTo(*_strobber, color, ColorDuration)
                .SetLink(_strobber->Owner())
                .OnComplete([alive, unblock] {
                    if (*alive) unblock();
                });
        });
}

void LobbySceneLogic::StopShake() {
    _shake.Complete();
    _shake = {};
    // The start position is written after the tween was completed, so it overrides whatever offset
    // the last update left in the rectangle.
    if (_shakenRect) _shakenRect->AnchoredPosition = _shakenRectStart;
    _shakenRect = nullptr;
}

void LobbySceneLogic::OnDestroy() {
    *_alive = false;
    _shake.Kill();
    _shakenRect = nullptr;
}

}  // namespace gameplay
