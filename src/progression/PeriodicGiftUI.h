#pragma once

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "progression/BaseUI.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace progression {

class OpenPeriodicGiftUI;
class PeriodicGiftModel;

/// The lobby's gift button: a countdown to the next gift box, or a ready mark once it can be
/// opened; a click opens the gift window in its place. It stays hidden once every box is given.
/// Found in the scene scope.
class PeriodicGiftUI : public BaseUI, public composition::IInjected, public composition::AddToDIContainer<false> {
public:
    /// `DefaultOrder`.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Takes the gift model and the gift window of the scene scope.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Nothing when no gift box is left. Otherwise shows the button with a fresh source, makes a
    /// click open the window, and starts the countdown flow (`UpdateUI`) on the source's token;
    /// its failures other than a cancellation reach the console.
    void Show() override;
    /// Removes the button's click listeners and hides the screen, which ends the countdown flow.
    void Hide() override;

    /// Scene-file fields: "_openGiftButton", "_timeCounter", "_giftReadyGO".
    static void Describe(engine::FieldList<PeriodicGiftUI>& fields);

private:
    /// Shows the gift window, then hides this button.
    void OpenWindowButtonPressed();
    /// Every 10 ms until `token` is cancelled: the ready mark shown exactly when the gift is
    /// ready, the countdown exactly when it is not, with `TimeLeftPretty`.
    tasks::IKiwoTask<> UpdateUI(tasks::CancellationToken token);

    engine::ui::Button* _openGiftButton = nullptr;
    engine::ui::Text* _timeCounter = nullptr;
    engine::GameObject* _giftReadyGO = nullptr;
    OpenPeriodicGiftUI* _openPeriodicGiftUi = nullptr;
    PeriodicGiftModel* _periodicGiftModel = nullptr;
};

}  // namespace progression
