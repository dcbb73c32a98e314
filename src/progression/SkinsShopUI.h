#pragma once

#include <string>
#include <vector>

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "engine/core/LoadContext.h"
#include "progression/BaseUI.h"
#include "tasks/IKiwoTask.h"

namespace composition {
class IDIService;
}

namespace config {
class RemoteConfigsService;
}

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace progression {

class CoinsModel;
class SkinsModel;
class SkinsShopElementUI;

/// The skins shop: a tile for every configured skin, where an owned skin is put on with a click,
/// and a button that buys a random skin not owned yet after a short roulette over the tiles, at
/// the next price of the random price progression. Found in the scene scope.
class SkinsShopUI : public BaseUI, public composition::IInjected, public composition::AddToDIContainer<false> {
public:
    /// The clip the roulette queues on a tile's highlight animation.
    static constexpr const char* HighlightClip = "SkinsUI_Highlight";
    /// Milliseconds between two highlights of the roulette.
    static constexpr int PlayRateMilliseconds = 160;

    /// `DefaultOrder`.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Looks up the skins and coins models, the configuration and the root service; the extra
    /// data is ignored.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Shows the screen with a fresh source and hides the blocker; builds a tile for every skin of
    /// the collection, in order, under the items parent (through the scene's objects factory),
    /// shows it and sets its state; makes both close buttons hide the screen and the buy button
    /// start the roulette; then `UpdateUI`. Tiles of an earlier show that was not hidden are
    /// dropped first.
    void Show() override;
    /// Removes the buttons' listeners, hides and destroys every tile, then hides the screen
    /// (cancelling a roulette that plays).
    void Hide() override;
    /// Shows the next random price ("max" when the progression is used up) and enables the buy
    /// button when the balance reaches it and some skin can still be drawn; then sets the state of
    /// every tile (locked, selected, closed) from the model.
    void UpdateUI();

    /// The tiles, in shop order.
    const std::vector<SkinsShopElementUI*>& Tiles() const noexcept { return _allSkinsUI; }

    /// Scene-file fields: "_uiBlocker", "buyRandomSkinButton", "closeBackButton", "closeButton",
    /// "itemsParent", "price", "skinElementPrefab".
    static void Describe(engine::FieldList<SkinsShopUI>& fields);

private:
    struct TileState {
        bool locked = false;
        bool selected = false;
        bool closed = false;
    };

    TileState StateOf(const std::string& skinId) const;
    void OnSkinSelected(SkinsShopElementUI& tile);
    tasks::IKiwoTask<> BuyRandomSkin();
    void RemoveTiles();

    engine::GameObject* _uiBlocker = nullptr;
    engine::ui::Button* _buyRandomSkinButton = nullptr;
    engine::ui::Button* _closeBackButton = nullptr;
    engine::ui::Button* _closeButton = nullptr;
    engine::Transform* _itemsParent = nullptr;
    engine::ui::Text* _price = nullptr;
    engine::TemplateRef _skinElementPrefab;
    SkinsModel* _skinsModel = nullptr;
    CoinsModel* _coinsModel = nullptr;
    const config::RemoteConfigsService* _remoteConfigsService = nullptr;
    composition::IDIService* _diService = nullptr;
    std::vector<SkinsShopElementUI*> _allSkinsUI;
};

}  // namespace progression
