#pragma once

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "gameplay/BaseUI.h"
#include "util/Event.h"

namespace engine::ui {
class Button;
}

namespace gameplay {

class CountdownTimer;
class Timer;

/// The in-race screen: the pre-race countdown, the level-time display and the replay and back
/// buttons. Found in the scene scope.
class GameplayUI : public BaseUI, public composition::IInjected, public composition::AddToDIContainer<false> {
public:
    /// Raised by the replay button, before the screen hides.
    util::Event<> OnReplayButtonClickEvent;
    /// Raised by the back button, before the screen hides.
    util::Event<> OnBackButtonClickEvent;

    /// `UI`: injected before the level logic.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::UI; }
    /// Needs nothing beyond its scene fields.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Shows the countdown, then the level time; makes each button raise its event and then hide
    /// the screen; then shows the screen with a fresh source.
    void Show() override;
    /// Starts the level time counting down (`Timer::Activate`).
    void ActivateTimer();
    /// Hides the countdown, removes the buttons' listeners, drops every subscriber of both events
    /// and hides the screen. The level time is left to the scene token or its own `Hide`.
    void Hide() override;

    /// Scene-file fields: "_replayButton", "_backButton", "_countdownTimer", "_timer".
    static void Describe(engine::FieldList<GameplayUI>& fields);

private:
    engine::ui::Button* _replayButton = nullptr;
    engine::ui::Button* _backButton = nullptr;
    CountdownTimer* _countdownTimer = nullptr;
    Timer* _timer = nullptr;
};

}  // namespace gameplay
