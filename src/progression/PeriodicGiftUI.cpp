/*
 * Drives a button that switches between a countdown and a ready mark. Showing it subscribes the
 * click and starts a polling loop on the show token; cancelling that token ends the loop. A click
 * hands over to the gift window, and the two screens take turns from there.
 */
#include "progression/PeriodicGiftUI.h"

#include "composition/Container.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "progression/OpenPeriodicGiftUI.h"
#include "progression/PeriodicGiftModel.h"
#include "tasks/KiwoTasksUtilities.h"

namespace progression {

void PeriodicGiftUI::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _periodicGiftModel = &injectionScope.Locate<PeriodicGiftModel>();
    _openPeriodicGiftUi = &injectionScope.Locate<OpenPeriodicGiftUI>();
}

void PeriodicGiftUI::Show() {
    PeriodicGiftModel& model = Required(_periodicGiftModel, "_periodicGiftModel");
    // Tested before BaseUI::Show, so with no box left neither a listener nor a loop is started.
    if (!model.GiftAvailable()) return;
    engine::ui::Button& button = Required(_openGiftButton, "_openGiftButton");
    BaseUI::Show();
    // One listener however often the button is shown.
    button.RemoveAllListeners();
    button.OnClick().Subscribe([this] { OpenWindowButtonPressed(); });
    // Comes after BaseUI::Show, which provides the fresh source behind this token. Show does not
    // wait for the flow, so its errors have to be routed from here.
    tasks::KiwoTasksUtilities::RethrowError(UpdateUI(ShowToken()), true);
}

void PeriodicGiftUI::Hide() {
    if (_openGiftButton) _openGiftButton->RemoveAllListeners();
    BaseUI::Hide();
}

void PeriodicGiftUI::OpenWindowButtonPressed() {
    Required(_openPeriodicGiftUi, "_openPeriodicGiftUi").Show();
    Hide();
}

tasks::IKiwoTask<> PeriodicGiftUI::UpdateUI(tasks::CancellationToken token) {
    PeriodicGiftModel& model = Required(_periodicGiftModel, "_periodicGiftModel");
    engine::ui::Text& counter = Required(_timeCounter, "_timeCounter");
    engine::GameObject& readyMark = Required(_giftReadyGO, "_giftReadyGO");
    // The loop has no exit of its own: an exception ends it, from the cancelled token or from
    // GiftReady when the configuration lacks the box.
    while (true) {
        token.ThrowIfCancellationRequested();
        const bool ready = model.GiftReady();
        // One reading of readiness drives both objects, so the mark and the counter are not set
        // active together.
        readyMark.SetActive(ready);
        counter.Owner().SetActive(!ready);
        counter.Content = model.TimeLeftPretty();
        const tasks::IKiwoTask<> tick = tasks::KiwoTasksUtilities::Delay(10, token);
        co_await tick;
    }
}

void PeriodicGiftUI::Describe(engine::FieldList<PeriodicGiftUI>& fields) {
    fields.Field("_openGiftButton", &PeriodicGiftUI::_openGiftButton)
        .Field("_timeCounter", &PeriodicGiftUI::_timeCounter)
        .Field("_giftReadyGO", &PeriodicGiftUI::_giftReadyGO);
}

}  // namespace progression
