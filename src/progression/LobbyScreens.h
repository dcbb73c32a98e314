#pragma once

#include "composition/IInjected.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace config {
class RemoteConfigsService;
}

namespace engine::ui {
class Button;
}

namespace progression {

class ChestsModel;
class CoinsCounterUI;
class OpenChestsUI;
class PeriodicGiftUI;
class SettingsUI;
class SkinsShopUI;
class ThreeKeysTopUI;

/// The lobby's wiring, set in the scene: which screens are shown when the lobby starts (the coin
/// counter, the key row and the gift button) and which button opens which screen (the shop, the
/// chests window with its extra-keys action, the settings). Every field may be left empty: a
/// missing button opens nothing and a missing screen is not shown.
///
/// While it lives, the debug command `OpenScreen <screen:shop|chests|settings>` presses the button
/// of that screen (to look at a screen, or take a screenshot of it, from the command line).
class LobbyScreens : public engine::Component, public composition::IInjected {
public:
    /// `DefaultOrder`.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Takes the chests model and the configuration (extra data ignored) and makes the buttons open
    /// their screens.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;
    /// Shows the screens the lobby starts with; by now every screen of the scene is injected.
    void Start() override;
    /// Removes the debug command.
    void OnDestroy() override;

    /// The debug command that opens a screen.
    static constexpr const char* OpenScreenCommand = "OpenScreen";

    /// The chests window's extra-keys action: grants the configured `CountAdditionalKeysPerAdShow`
    /// keys. It stands for a watched advertisement; the game has no advertisement provider, so the
    /// keys are granted at once.
    void GrantExtraKeys();

    /// Scene-file fields: "_shopButton", "_skinsShopUI", "_chestsButton", "_openChestsUI",
    /// "_settingsButton", "_settingsUI", "_coinsCounterUI", "_threeKeysTopUI", "_periodicGiftUI".
    static void Describe(engine::FieldList<LobbyScreens>& fields);

private:
    engine::ui::Button* _shopButton = nullptr;
    SkinsShopUI* _skinsShopUI = nullptr;
    engine::ui::Button* _chestsButton = nullptr;
    OpenChestsUI* _openChestsUI = nullptr;
    engine::ui::Button* _settingsButton = nullptr;
    SettingsUI* _settingsUI = nullptr;
    CoinsCounterUI* _coinsCounterUI = nullptr;
    ThreeKeysTopUI* _threeKeysTopUI = nullptr;
    PeriodicGiftUI* _periodicGiftUI = nullptr;

    bool _commandRegistered = false;
    ChestsModel* _chestsModel = nullptr;
    const config::RemoteConfigsService* _remoteConfigsService = nullptr;
};

}  // namespace progression
