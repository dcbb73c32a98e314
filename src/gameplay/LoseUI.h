#pragma once

#include "engine/core/FieldList.h"
#include "gameplay/GameOverUI.h"
#include "util/Event.h"

namespace engine {
class Transform;
}
namespace engine::ui {
class Button;
}

namespace gameplay {

/// The game-over screen of a lost race, with its replay button. Elements that only make sense
/// when the player did not finish are hidden when the player finished, and the phrase then moves
/// to an anchor of its own.
class LoseUI : public GameOverUI {
public:
    /// Raised by the replay button, before the screen hides.
    util::Event<> OnReplayButtonClickEvent;

    /// Makes the replay button raise `OnReplayButtonClickEvent` and then hide the screen; then
    /// shows it as every game-over screen.
    void Show() override;
    /// Sets the phrase as every game-over screen; for `Finished` also moves the phrase to the
    /// anchor `_finishedPhrasePosition` and hides the object of `_notFinishedElements`.
    void SetStatus(GameOverStatus status, Place place) override;
    /// Hides it as every game-over screen, removes the button's listeners and drops every
    /// subscriber of `OnReplayButtonClickEvent`.
    void Hide() override;

    /// Scene-file fields: "_gameOverPhrase", "_replayButton", "_notFinishedElements",
    /// "_finishedPhrasePosition".
    static void Describe(engine::FieldList<LoseUI>& fields);

private:
    engine::ui::Button* _replayButton = nullptr;
    engine::Transform* _notFinishedElements = nullptr;
    engine::Transform* _finishedPhrasePosition = nullptr;
};

}  // namespace gameplay
