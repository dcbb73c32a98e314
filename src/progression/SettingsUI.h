#pragma once

#include <functional>

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "progression/BaseUI.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace progression {

class GameSettingsModel;

/// The settings screen: switches for sound, music and vibration stored in `GameSettingsModel`,
/// the licence-agreement link and a close button. Exported into the scene scope.
class SettingsUI : public BaseUI, public composition::IInjected, public composition::AddToDIContainer<false> {
public:
    /// One ON/OFF switch of the screen: a button and its label, with the switch's state.
    class SettingButton {
    public:
        /// Shows `initState`; each click flips the state, shows it and then calls `onPressHandler`
        /// with the new state.
        void Show(std::function<void(bool)> onPressHandler, bool initState);
        /// Sets the label from the state: "ON" or "OFF".
        void UpdateUI();
        /// Removes the button's click handlers.
        void Hide();
        /// The switch's current state.
        bool State() const { return _state; }

        /// Scene-file fields: "_button", "_buttonText", "_state".
        static void Describe(engine::FieldList<SettingButton>& fields);

    private:
        engine::ui::Button* _button = nullptr;
        engine::ui::Text* _buttonText = nullptr;
        bool _state = false;
    };

    /// With the other lobby screens.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Looks up `GameSettingsModel` (extra data ignored).
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Visible with a fresh cancellation source; the switches show the stored settings and change
    /// them; the close button hides the screen, the licence button opens the agreement.
    void Show() override;
    /// Unbinds the switches and both buttons, then hides as every screen.
    void Hide() override;

    /// The switches, for tests and the debug tools.
    const SettingButton& Sound() const { return _sound; }
    const SettingButton& Music() const { return _music; }
    const SettingButton& Vibro() const { return _vibro; }

    /// Scene-file fields: "_sound", "_music", "_vibro", "_eulaButton", "_closeButton".
    static void Describe(engine::FieldList<SettingsUI>& fields);

private:
    SettingButton _sound;
    SettingButton _music;
    SettingButton _vibro;
    engine::ui::Button* _eulaButton = nullptr;
    engine::ui::Button* _closeButton = nullptr;
    GameSettingsModel* _gameSettingsModel = nullptr;
};

}  // namespace progression
