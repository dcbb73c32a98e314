/*
 * Drives the screen of a lost race on top of the common game-over screen. Show connects the replay
 * button and Hide disconnects it, so the two calls belong in pairs: a second Show without a Hide
 * adds a second click handler.
 */
#include "gameplay/LoseUI.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace gameplay {

void LoseUI::Show() {
    Required(_replayButton, "_replayButton").OnClick().Subscribe([this] {
        // The event is raised first because Hide drops its subscribers.
        OnReplayButtonClickEvent.Invoke();
        Hide();
    });
    GameOverUI::Show();
}

void LoseUI::SetStatus(GameOverStatus status, Place place) {
    GameOverUI::SetStatus(status, place);
    // With other statuses the phrase and the elements stay as the base left them.
    if (status != GameOverStatus::Finished) return;
    engine::Transform& anchor = Required(_finishedPhrasePosition, "_finishedPhrasePosition");
    engine::ui::Text& phrase = Required(_gameOverPhrase, "_gameOverPhrase");
    phrase.GetTransform().SetPosition(anchor.Position());
    // On a canvas the rectangle places the phrase: its pivot goes where the anchor's is.
    auto* phraseRect = phrase.Owner().GetComponent<engine::ui::RectTransform>();
    auto* anchorRect = anchor.Owner().GetComponent<engine::ui::RectTransform>();
    if (phraseRect && anchorRect) phraseRect->SetPivotPosition(anchorRect->PivotPosition());
    Required(_notFinishedElements, "_notFinishedElements").Owner().SetActive(false);
}

void LoseUI::Hide() {
    GameOverUI::Hide();
    // Clearing the listeners and the event lets the next Show and its subscribers start afresh.
    if (_replayButton) _replayButton->RemoveAllListeners();
    OnReplayButtonClickEvent = {};
}

void LoseUI::Describe(engine::FieldList<LoseUI>& fields) {
    DescribeBase(fields);
    fields.Field("_replayButton", &LoseUI::_replayButton)
        .Field("_notFinishedElements", &LoseUI::_notFinishedElements)
        .Field("_finishedPhrasePosition", &LoseUI::_finishedPhrasePosition);
}

}  // namespace gameplay
