#pragma once

#include "engine/core/FieldList.h"
#include "gameplay/GameOverUI.h"
#include "util/Event.h"

namespace engine::ui {
class Button;
}

namespace gameplay {

/// The game-over screen of a won race, with its next-level button.
class WinUI : public GameOverUI {
public:
    /// Raised by the next-level button, before the screen hides.
    util::Event<> OnNextLevelButtonClickEvent;

    /// Makes the next-level button raise `OnNextLevelButtonClickEvent` and then hide the screen;
    /// then shows it as every game-over screen.
    void Show() override;
    /// Hides it as every game-over screen, removes the button's listeners and drops every
    /// subscriber of `OnNextLevelButtonClickEvent`.
    void Hide() override;

    /// Scene-file fields: "_gameOverPhrase", "_nextLevelButton".
    static void Describe(engine::FieldList<WinUI>& fields);

private:
    engine::ui::Button* _nextLevelButton = nullptr;
};

}  // namespace gameplay
