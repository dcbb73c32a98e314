/*
 * Wires the in-race screen: Show starts the child displays and subscribes the buttons, whose
 * listeners forward clicks to the public events, and Hide undoes the wiring. Pair the two calls,
 * since a second Show without Hide adds another listener to each button.
 */
#include "gameplay/GameplayUI.h"

#include "engine/core/FieldCodec.h"
#include "engine/ui/Button.h"
#include "gameplay/CountdownTimer.h"
#include "gameplay/Timer.h"

namespace gameplay {

void GameplayUI::Inject(composition::Container& /*injectionScope*/, const composition::IExtraData* /*extraData*/) {}

void GameplayUI::Show() {
    Required(_countdownTimer, "_countdownTimer").Show();
    Required(_timer, "_timer").Show();
    Required(_replayButton, "_replayButton").OnClick().Subscribe([this] {
        // Hide empties the event, so in the opposite order no subscriber would hear the click.
        OnReplayButtonClickEvent.Invoke();
        Hide();
    });
    Required(_backButton, "_backButton").OnClick().Subscribe([this] {
        OnBackButtonClickEvent.Invoke();
        Hide();
    });
    BaseUI::Show();
}

void GameplayUI::ActivateTimer() { Required(_timer, "_timer").Activate(); }

void GameplayUI::Hide() {
    // Tested for null, unlike in Show, so a partly filled screen can still be hidden.
    if (_countdownTimer) _countdownTimer->Hide();
    if (_replayButton) _replayButton->RemoveAllListeners();
    if (_backButton) _backButton->RemoveAllListeners();
    OnReplayButtonClickEvent = {};
    OnBackButtonClickEvent = {};
    BaseUI::Hide();
}

void GameplayUI::Describe(engine::FieldList<GameplayUI>& fields) {
    fields.Field("_replayButton", &GameplayUI::_replayButton)
        .Field("_backButton", &GameplayUI::_backButton)
        .Field("_countdownTimer", &GameplayUI::_countdownTimer)
        .Field("_timer", &GameplayUI::_timer);
}

}  // namespace gameplay
