/*
 * Follows the coin balance while shown and moves the label towards each new count. `Inject` has to
 * run before `Show`, which subscribes to the model and sets the label without animation; later
 * events start a tween that reads `_uiCoinsCount` and writes it back through `SetShown`.
 */
#include "progression/CoinsCounterUI.h"

#include "composition/Container.h"
#include "engine/core/FieldCodec.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "progression/CoinText.h"
#include "progression/CoinsModel.h"

namespace progression {

void CoinsCounterUI::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _coinsModel = &injectionScope.Locate<CoinsModel>();
}

void CoinsCounterUI::Show() {
    BaseUI::Show();
    CoinsModel& coins = Required(_coinsModel, "CoinsModel (not injected)");
    // A repeated `Show` replaces the old subscription; otherwise each change would be handled
    // twice.
    if (_subscription) coins.CoinsChangedEvent.Unsubscribe(*_subscription);
    _subscription = coins.CoinsChangedEvent.Subscribe(
        [this](std::int32_t count, std::int32_t diff) { CoinsModelOnCoinsChangedEvent(count, diff); });
    // Stopped before the label is set, or a running count would overwrite the balance with its
    // older target.
    _changeCoinsTweener.Kill();
    _changeCoinsTweener = {};
    SetShown(coins.CoinsCount);
}

void CoinsCounterUI::Hide() {
    // The model is still null when the screen is hidden before injection.
    if (_coinsModel && _subscription) _coinsModel->CoinsChangedEvent.Unsubscribe(*_subscription);
    _subscription.reset();
    _changeCoinsTweener.Kill();
    _changeCoinsTweener = {};
    BaseUI::Hide();
}

void CoinsCounterUI::CoinsModelOnCoinsChangedEvent(std::int32_t count, std::int32_t /*diff*/) {
    // A count still running stops where it is: the next one starts from the value shown.
    _changeCoinsTweener.Kill();
    // If 100 is counting to 150 and the balance becomes 300 while 120 is shown, the new count runs
    // from 120 to 300. The link ties the tween to the owner, since both lambdas use `this`.
    _changeCoinsTweener =
        engine::tween::TweenManager::Current()
            .IntValue([this] { return _uiCoinsCount; },
                      [this](int value) { SetShown(static_cast<std::int32_t>(value)); }, count, _changeDuration)
            .SetLink(Owner());
}

void CoinsCounterUI::SetShown(std::int32_t coins) {
    _uiCoinsCount = coins;
    Required(_text, "_text").Content = CoinText(coins);
}

void CoinsCounterUI::Describe(engine::FieldList<CoinsCounterUI>& fields) {
    fields.Field("_text", &CoinsCounterUI::_text).Field("_changeDuration", &CoinsCounterUI::_changeDuration);
}

}  // namespace progression
