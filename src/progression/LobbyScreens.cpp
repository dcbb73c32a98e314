/*
 * Connects the lobby's buttons to its screens. Injection finds the chests model and the
 * configuration, subscribes the click handlers and registers a debug command; the start step then
 * shows the permanent screens. The chests window receives a callback into this component, which
 * reads the configured number of keys and adds them to the model. The handlers and the command
 * capture this component, so they must not run after it is gone.
 */
#include "progression/LobbyScreens.h"

#include "composition/Container.h"
#include "config/ChestsConfig.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/FieldCodec.h"
#include "engine/ui/Button.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsCounterUI.h"
#include "progression/OpenChestsUI.h"
#include "progression/PeriodicGiftUI.h"
#include "progression/SettingsUI.h"
#include "progression/SkinsShopUI.h"
#include "progression/ThreeKeysTopUI.h"
#include "util/Errors.h"

namespace progression {

void LobbyScreens::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _chestsModel = &injectionScope.Locate<ChestsModel>();
    _remoteConfigsService = &injectionScope.Locate<config::RemoteConfigsService>();
    // A handler is added only when both the button and its screen are set, so the screen pointer
    // needs no test at click time.
    if (_shopButton && _skinsShopUI) _shopButton->OnClick().Subscribe([this] { _skinsShopUI->Show(); });
    // The window calls the inner function on each use of its get-more-keys button, which leads
    // back to GrantExtraKeys.
    if (_chestsButton && _openChestsUI) {
        _chestsButton->OnClick().Subscribe([this] { _openChestsUI->Show([this] { GrantExtraKeys(); }); });
    }
    if (_settingsButton && _settingsUI) _settingsButton->OnClick().Subscribe([this] { _settingsUI->Show(); });

    engine::DebugCommands::Shared().Register(
        OpenScreenCommand, {engine::DebugParam::Enum("screen", {"shop", "chests", "settings"})},
        [this](const engine::DebugArgs& args) {
            // The order must match the names in the Enum parameter above: "chests" has index 1 and
            // so picks _chestsButton.
            engine::ui::Button* const buttons[] = {_shopButton, _chestsButton, _settingsButton};
            engine::ui::Button* button = buttons[args.GetEnumIndex(0)];
            if (!button) throw util::InvalidOperationException("The lobby has no button for that screen");
            button->Press();
        },
        "opens a lobby screen as its button does");
    _commandRegistered = true;
}

void LobbyScreens::OnDestroy() {
    // The command's handler holds this component's pointer. The flag keeps a component that was
    // never injected from removing a command it did not register.
    if (_commandRegistered) engine::DebugCommands::Shared().Unregister(OpenScreenCommand);
    _commandRegistered = false;
}

void LobbyScreens::Start() {
    if (_coinsCounterUI) _coinsCounterUI->Show();
    if (_threeKeysTopUI) _threeKeysTopUI->Show();
    if (_periodicGiftUI) _periodicGiftUI->Show();
}

void LobbyScreens::GrantExtraKeys() {
    // Both pointers are null until Inject has run, and this public method can be called before
    // that.
    if (!_chestsModel || !_remoteConfigsService)
        throw util::InvalidOperationException("The lobby's screens were not injected");
    // No advertisement provider is part of the game: the reward of a watched advertisement is
    // granted straight away.
    const auto config = _remoteConfigsService->ChestsConfig;
    if (!config) throw util::InvalidOperationException("The chests configuration is not loaded");
    _chestsModel->AddKey(config->CountAdditionalKeysPerAdShow);
}

void LobbyScreens::Describe(engine::FieldList<LobbyScreens>& fields) {
    // The strings are the keys used in scene files; changing one breaks the link to scenes that
    // store the old key.
    fields.Field("_shopButton", &LobbyScreens::_shopButton)
        .Field("_skinsShopUI", &LobbyScreens::_skinsShopUI)
        .Field("_chestsButton", &LobbyScreens::_chestsButton)
        .Field("_openChestsUI", &LobbyScreens::_openChestsUI)
        .Field("_settingsButton", &LobbyScreens::_settingsButton)
        .Field("_settingsUI", &LobbyScreens::_settingsUI)
        .Field("_coinsCounterUI", &LobbyScreens::_coinsCounterUI)
        .Field("_threeKeysTopUI", &LobbyScreens::_threeKeysTopUI)
        .Field("_periodicGiftUI", &LobbyScreens::_periodicGiftUI);
}

}  // namespace progression
