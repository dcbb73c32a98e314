#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <vector>

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Resources.h"
#include "progression/BaseUI.h"
#include "progression/ChestsModel.h"
#include "util/Event.h"

namespace engine {
class Transform;
}

namespace engine::ui {
class Button;
class Image;
}  // namespace engine::ui

namespace composition {
class IDIService;
}

namespace config {
class RemoteConfigsService;
}

namespace progression {

class ChestInChestsUI;

/// The chests window: nine closed chests whose contents are decided when it opens, opened one
/// key each, in the generated order whichever tile is tapped. The key slots show the keys held,
/// only as many unopened tiles as there are keys are clickable, the next button closes the
/// window once no key (or no closed chest) is left, and the get-more-keys button runs the caller's extra-keys action
/// a configured number of times per window. Found in the scene scope.
class OpenChestsUI : public BaseUI, public composition::IInjected, public composition::AddToDIContainer<false> {
public:
    /// The caller's action that lets the player earn keys (granted through `ChestsModel::AddKey`).
    using ExtraKeysHandler = std::function<void()>;

    /// The tiles of the open window, in creation order.
    std::vector<ChestInChestsUI*> allChestUI;

    /// `DefaultOrder`.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Looks up the root service, the chests model and the configuration (extra data ignored).
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Opens the window on nine new chests (`ChestsModel::GenerateChests`): one tile each from
    /// `chestPrefab` under `chestsParent`, laid out three a row from the top left, the key slots and clickable tiles by
    /// the keys held, `CountShowAdPerOneChestsWindow` uses of the get-more-keys button, each calling
    /// `showAdForExtraKeysHandler` (which may be empty). A window already open is closed first.
    void Show(ExtraKeysHandler showAdForExtraKeysHandler);
    /// Closes the window: stops following the keys, drops the buttons' handlers, hides and
    /// destroys the tiles (their unopened contents are thrown away) and hides the window.
    void Hide() override;

    /// The contents not yet handed out.
    const std::queue<ChestsModel::GeneratedChest>& GeneratedChests() const noexcept { return _generatedChests; }
    /// Uses of the get-more-keys button left in this window.
    std::int32_t CountAdShowsLeft() const noexcept { return _countAdShowsLeft; }

    /// Scene-file fields: "keysImages", "keySprite", "emptyKeySprite", "chestsParent",
    /// "chestPrefab", "getMoreKeysButton", "nextButton".
    static void Describe(engine::FieldList<OpenChestsUI>& fields);

private:
    /// Spends one use of the get-more-keys button (disabling it with the last one when the
    /// configured count is positive) and runs the extra-keys action.
    void ShowAdForKeys();
    /// Hands the next generated chest to `tile`: opens it in the model and shows its contents.
    void OpenChestHandler(ChestInChestsUI& tile);
    /// Key slots, clickable tiles (the first `count` unopened ones) and the next button (clickable
    /// when `count` is 0 or below, or every tile is opened) for `count` keys.
    void UpdateKeys(std::int32_t count, std::int32_t diff);
    /// Stops following the keys and removes the tiles and the buttons' handlers.
    void Clear();

    std::vector<engine::ui::Image*> keysImages;
    engine::Sprite keySprite;
    engine::Sprite emptyKeySprite;
    engine::Transform* chestsParent = nullptr;
    engine::TemplateRef chestPrefab;
    engine::ui::Button* getMoreKeysButton = nullptr;
    engine::ui::Button* nextButton = nullptr;

    composition::IDIService* _diService = nullptr;
    ChestsModel* _chestsModel = nullptr;
    config::RemoteConfigsService* _remoteConfigsService = nullptr;
    std::queue<ChestsModel::GeneratedChest> _generatedChests;
    ExtraKeysHandler _showAdForExtraKeysHandler;
    std::int32_t _countAdShowsLeft = 0;
    std::optional<util::Event<std::int32_t, std::int32_t>::SubscriptionId> _keysSubscription;
};

}  // namespace progression
