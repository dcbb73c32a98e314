#pragma once

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "engine/tween/Tween.h"
#include "progression/BaseUI.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace config {
class RemoteConfigsService;
}
namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class CanvasGroup;
class Image;
class Text;
}  // namespace engine::ui

namespace progression {

class PeriodicGiftModel;
class PeriodicGiftUI;

/// The gift window: a countdown while the next gift box is not ready; once it is, an open button
/// that shows what the box holds (fading in over a second) and a collect button that grants it.
/// Closing or collecting brings the gift button back. Found in the scene scope.
class OpenPeriodicGiftUI : public BaseUI, public composition::IInjected, public composition::AddToDIContainer<false> {
public:
    /// How long the reward fades in, in seconds.
    static constexpr float RewardFadeSeconds = 1.0f;

    /// `DefaultOrder`.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Takes the gift model, the configuration and the gift button of the scene scope.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Shows the window with a fresh source, wires its close, open and collect buttons, hides
    /// the reward and shows the state of the gift (`UpdateState`).
    void Show() override;
    /// Removes the three buttons' click listeners, stops the reward's fade and hides the window,
    /// which ends the countdown and a pending icon wait.
    void Hide() override;

    /// Scene-file fields: "_notReadyUI", "_readyUI", "_timerText", "_closeButton",
    /// "_openButton", "_collectButton", "_rewardGroup", "_coinsReward", "_skinsReward".
    static void Describe(engine::FieldList<OpenPeriodicGiftUI>& fields);

private:
    /// Shows the ready part exactly when the gift is ready, the not-ready part exactly when it is
    /// not; then, if not ready, starts `WaitGiftReady` on the window's token.
    void UpdateState();
    /// Every 10 ms until `token` is cancelled: the countdown text, until the gift is ready, then
    /// `UpdateState` once.
    tasks::IKiwoTask<> WaitGiftReady(tasks::CancellationToken token);
    /// Shows what the next box holds: its coins as a coin text, its skin's icon once loaded, then
    /// fades the reward in. Grants nothing.
    tasks::IKiwoTask<> OpenGift();
    /// Grants the gift, shows the gift button again and hides the window.
    void CollectGift();

    engine::GameObject* _notReadyUI = nullptr;
    engine::GameObject* _readyUI = nullptr;
    engine::ui::Text* _timerText = nullptr;
    engine::ui::Button* _closeButton = nullptr;
    engine::ui::Button* _openButton = nullptr;
    engine::ui::Button* _collectButton = nullptr;
    engine::ui::CanvasGroup* _rewardGroup = nullptr;
    engine::ui::Text* _coinsReward = nullptr;
    engine::ui::Image* _skinsReward = nullptr;
    PeriodicGiftModel* _periodicGiftModel = nullptr;
    const config::RemoteConfigsService* _remoteConfigsService = nullptr;
    PeriodicGiftUI* _periodicGiftUI = nullptr;
    /// The reward's running fade.
    engine::tween::Tween _fade;
};

}  // namespace progression
