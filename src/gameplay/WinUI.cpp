/*
 * Wires the next-level button while the won-race screen is up: `Show` subscribes it and `Hide`
 * undoes that, so listeners do not pile up over repeated shows.
 */
#include "gameplay/WinUI.h"

#include "engine/core/FieldCodec.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace gameplay {

void WinUI::Show() {
    Required(_nextLevelButton, "_nextLevelButton").OnClick().Subscribe([this] {
        // Must come before `Hide`, which empties the event.
        OnNextLevelButtonClickEvent.Invoke();
        Hide();
    });
    GameOverUI::Show();
}

void WinUI::Hide() {
    GameOverUI::Hide();
    if (_nextLevelButton) _nextLevelButton->RemoveAllListeners();
    OnNextLevelButtonClickEvent = {};
}

void WinUI::Describe(engine::FieldList<WinUI>& fields) {
    DescribeBase(fields);
    fields.Field("_nextLevelButton", &WinUI::_nextLevelButton);
}

}  // namespace gameplay
