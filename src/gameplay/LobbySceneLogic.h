#pragma once

#include <memory>

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "gameplay/BaseSceneLogic.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class Image;
class RectTransform;
}  // namespace engine::ui
namespace composition {
class IDIService;
}
namespace config {
class RemoteConfigsService;
}
namespace progression {
class PlayerModelService;
}

namespace gameplay {

/// The lobby's logic: its play button starts the current level, its refresh button downloads
/// the configuration behind a full-screen input blocker, with an indicator that shakes while the
/// download runs and then turns green (done) or red (failed). Exported into the scene scope.
class LobbySceneLogic : public BaseSceneLogic,
                        public composition::IInjected,
                        public composition::AddToDIContainer<false> {
public:
    /// Seconds of one round of the indicator's shake.
    static constexpr float ShakeDuration = 5.0f;
    /// The largest offset of the shake along each axis, in canvas units.
    static constexpr float ShakeStrength = 20.0f;
    /// Shakes per second.
    static constexpr float ShakeVibrato = 10.0f;
    /// Degrees each shake may turn away from straight back.
    static constexpr float ShakeRandomness = 90.0f;
    /// Seconds the indicator takes to turn back to no rotation once the download ended.
    static constexpr float ResetRotationDuration = 0.3f;
    /// Seconds the indicator takes to turn green or red.
    static constexpr float ColorDuration = 1.0f;
    /// Seconds the blocker stays after the indicator has its colour.
    static constexpr float UnblockDelay = 1.0f;

    /// After the screens.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }

    /// Looks up the configuration service, the root service and the player's progress, and binds
    /// the play and refresh buttons (extra data ignored).
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Loads the current level in the "Game" context.
    void PlayLastLevel();

    /// Blocks the input and downloads the configuration; the indicator shows the outcome, then
    /// the blocker goes.
    void RefreshConfigs();

    /// Stops the refresh's animations; its handlers then do nothing.
    void OnDestroy() override;

    /// Scene-file fields: "_playButton", "_refreshConfigsButton", "_inputBloker", "_strobber".
    static void Describe(engine::FieldList<LobbySceneLogic>& fields);

private:
    /// The indicator's end of a refresh: back to no rotation, then `color`, then the blocker goes.
    void FinishRefresh(const engine::Color& color);
    /// Jumps the running shake to its end: the indicator is back where it started.
    void StopShake();

    engine::ui::Button* _playButton = nullptr;
    engine::ui::Button* _refreshConfigsButton = nullptr;
    engine::GameObject* _inputBloker = nullptr;
    engine::ui::Image* _strobber = nullptr;
    config::RemoteConfigsService* _remoteConfigsService = nullptr;
    composition::IDIService* _diService = nullptr;
    progression::PlayerModelService* _playerModelService = nullptr;

    /// The running shake of the indicator.
    engine::tween::Tween _shake;
    /// The indicator's rectangle the running shake moves, if it has one, and where it started.
    engine::ui::RectTransform* _shakenRect = nullptr;
    engine::Vector2 _shakenRectStart{0.0f};
    /// False once the component is gone: pending handlers of a refresh then do nothing.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace gameplay
