/*
 * Runs a settings window whose three switches and two buttons are bound in `Show` and unbound in
 * `Hide`. `Show` reads the starting states from the injected settings model, so `Inject` must come
 * first. From then on a click flips the switch's own state and text, and passes the new state to
 * the model.
 */
#include "progression/SettingsUI.h"

#include "composition/Container.h"
#include "engine/core/FieldCodec.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "progression/EulaHelper.h"
#include "progression/GameSettingsModel.h"
#include "util/Errors.h"

namespace progression {

void SettingsUI::SettingButton::Show(std::function<void(bool)> onPressHandler, bool initState) {
    _state = initState;
    UpdateUI();
    if (!_button) throw util::NullReferenceException("A setting switch has no _button set in its scene");
    // A second show without a hide binds the switch once, not twice (a click would flip it back).
    _button->RemoveAllListeners();
    // The listener captures `this`, so the switch must outlive the binding or be hidden first. The
    // handler receives the state after the flip: a click on "ON" passes false.
    _button->OnClick().Subscribe([this, handler = std::move(onPressHandler)] {
        _state = !_state;
        UpdateUI();
        if (handler) handler(_state);
    });
}

void SettingsUI::SettingButton::UpdateUI() {
    if (_buttonText) _buttonText->Content = _state ? "ON" : "OFF";
}

void SettingsUI::SettingButton::Hide() {
    if (_button) _button->RemoveAllListeners();
}

void SettingsUI::SettingButton::Describe(engine::FieldList<SettingButton>& fields) {
    // A `_state` from the scene lasts only until `Show` overwrites it.
    fields.Field("_button", &SettingButton::_button)
        .Field("_buttonText", &SettingButton::_buttonText)
        .Field("_state", &SettingButton::_state);
}

void SettingsUI::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _gameSettingsModel = &injectionScope.Locate<GameSettingsModel>();
}

void SettingsUI::Show() {
    BaseUI::Show();
    GameSettingsModel& settings = Required(_gameSettingsModel, "GameSettingsModel (not injected)");
    // The listeners keep a reference to the model, which must therefore live as long as the
    // switches are bound.
    _sound.Show([&settings](bool state) { settings.ChangeSound(state); }, settings.SoundEnabled);
    _music.Show([&settings](bool state) { settings.ChangeMusic(state); }, settings.MusicEnabled);
    _vibro.Show([&settings](bool state) { settings.ChangeVibro(state); }, settings.VibroEnabled);
    // Old listeners go first, so that showing the window twice does not bind a button twice.
    Required(_closeButton, "_closeButton").RemoveAllListeners();
    Required(_eulaButton, "_eulaButton").RemoveAllListeners();
    _closeButton->OnClick().Subscribe([this] { Hide(); });
    _eulaButton->OnClick().Subscribe([] { EulaHelper::OpenEula(); });
}

void SettingsUI::Hide() {
    _sound.Hide();
    _music.Hide();
    _vibro.Hide();
    // Unlike `Show`, hiding tolerates buttons that the scene did not set.
    if (_eulaButton) _eulaButton->RemoveAllListeners();
    if (_closeButton) _closeButton->RemoveAllListeners();
    BaseUI::Hide();
}

void SettingsUI::Describe(engine::FieldList<SettingsUI>& fields) {
    fields.Field("_sound", &SettingsUI::_sound)
        .Field("_music", &SettingsUI::_music)
        .Field("_vibro", &SettingsUI::_vibro)
        .Field("_eulaButton", &SettingsUI::_eulaButton)
        .Field("_closeButton", &SettingsUI::_closeButton);
}

}  // namespace progression
