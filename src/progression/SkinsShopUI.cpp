/*
 * Runs the skins shop screen: it builds a tile per configured skin, puts on a skin when its tile
 * is clicked and sells a random one after a roulette. Inject has to come before Show, which
 * creates the tiles, wires the buttons and calls UpdateUI. The skins model decides ownership,
 * price and the skin drawn; UpdateUI repaints the tiles and the buy button from it after a
 * selection or a purchase. The tiles in _allSkinsUI belong to one show and are destroyed by Hide
 * or by the next Show.
 */
#include "progression/SkinsShopUI.h"

#include <algorithm>

#include "composition/Container.h"
#include "composition/IDIService.h"
#include "composition/ObjectsFactory.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/UiAnimationPlayer.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "progression/CoinsModel.h"
#include "progression/SkinsModel.h"
#include "progression/SkinsShopElementUI.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace progression {

void SkinsShopUI::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _skinsModel = &injectionScope.Locate<SkinsModel>();
    _coinsModel = &injectionScope.Locate<CoinsModel>();
    _remoteConfigsService = &injectionScope.Locate<config::RemoteConfigsService>();
    _diService = &injectionScope.Locate<composition::IDIService>();
}

void SkinsShopUI::Show() {
    if (!_skinsModel || !_diService) throw util::InvalidOperationException("SkinsShopUI: it was not injected");
    RemoveTiles();
    BaseUI::Show();
    // A roulette cut off by Hide does not reach its own line that turns the blocker off, so a show
    // starts by clearing it.
    Required(_uiBlocker, "_uiBlocker").SetActive(false);

    const auto collection = _remoteConfigsService->SkinCollection;
    if (collection && collection->Skins) {
        composition::ObjectsFactory& factory = _diService->ObjectsFactory();
        for (const config::SkinConfig& skin : *collection->Skins) {
            const std::string skinId = skin.Id.value_or(std::string());
            auto* tile = factory.CreateNewSceneObjectInstance<SkinsShopElementUI>(
                _skinElementPrefab, &Required(_itemsParent, "itemsParent"));
            if (!tile) {
                throw util::NullReferenceException("SkinsShopUI: the tile template '" + _skinElementPrefab.Name +
                                                   "' has no SkinsShopElementUI on its root");
            }
            // Show comes before UpdateUI because it stores the skin id and renews the token, both
            // of which the icon load uses.
            tile->Show(skinId, [this](SkinsShopElementUI& selected) { OnSkinSelected(selected); });
            const TileState state = StateOf(skinId);
            tile->UpdateUI(state.locked, state.selected, state.closed);
            _allSkinsUI.push_back(tile);
        }
    }

    // Cleared first, so that a second Show without a Hide does not leave two handlers on a button.
    Required(_closeButton, "closeButton").RemoveAllListeners();
    Required(_closeBackButton, "closeBackButton").RemoveAllListeners();
    Required(_buyRandomSkinButton, "buyRandomSkinButton").RemoveAllListeners();
    _closeButton->OnClick().Subscribe([this] { Hide(); });
    _closeBackButton->OnClick().Subscribe([this] { Hide(); });
    _buyRandomSkinButton->OnClick().Subscribe(
        [this] { tasks::KiwoTasksUtilities::RethrowError(BuyRandomSkin(), true); });
    UpdateUI();
}

void SkinsShopUI::Hide() {
    if (_closeButton) _closeButton->RemoveAllListeners();
    if (_closeBackButton) _closeBackButton->RemoveAllListeners();
    if (_buyRandomSkinButton) _buyRandomSkinButton->RemoveAllListeners();
    RemoveTiles();
    BaseUI::Hide();
}

void SkinsShopUI::RemoveTiles() {
    // The member list is emptied before the first tile is hidden, so Tiles() does not offer tiles
    // that are being destroyed.
    const std::vector<SkinsShopElementUI*> tiles = std::move(_allSkinsUI);
    _allSkinsUI.clear();
    for (SkinsShopElementUI* tile : tiles) {
        tile->Hide();
        if (!tile->Owner().IsDestroyed()) tile->Owner().GetWorld().Destroy(tile->Owner());
    }
}

SkinsShopUI::TileState SkinsShopUI::StateOf(const std::string& skinId) const {
    const auto& collection = _remoteConfigsService->SkinCollection;
    const config::SkinConfig* skin = collection ? collection->GetByID(skinId) : nullptr;
    const bool owned = _skinsModel->IsOwned(skinId);
    TileState state;
    // A locked skin is also closed. An unowned skin with ExcludeFromRandomSkin gives locked and
    // closed, an unowned one without it gives closed only, and an owned one gives neither.
    state.locked = skin && skin->ExcludeFromRandomSkin && !owned;
    state.closed = !owned;
    // An absent ActiveSkinId equals no id, so no tile is then selected.
    state.selected = _skinsModel->ActiveSkinId == skinId;
    return state;
}

void SkinsShopUI::UpdateUI() {
    engine::ui::Text& priceText = Required(_price, "price");
    engine::ui::Button& buyButton = Required(_buyRandomSkinButton, "buyRandomSkinButton");
    if (const std::optional<std::int32_t> next = _skinsModel->NextRandomSkinPrice()) {
        priceText.Content = std::to_string(*next);
        // With a next price of 200, a balance of 150 leaves the button off and 200 turns it on.
        // The balance has to be compared here, as BuyNextRandomSkin does not do it.
        buyButton.Interactable = _coinsModel->CoinsCount >= *next && !_skinsModel->AllRandomSkinsOpened();
    } else {
        priceText.Content = "max";
        buyButton.Interactable = false;
    }
    for (SkinsShopElementUI* tile : _allSkinsUI) {
        const TileState state = StateOf(tile->SkinId());
        tile->UpdateUI(state.locked, state.selected, state.closed);
    }
}

void SkinsShopUI::OnSkinSelected(SkinsShopElementUI& tile) {
    _skinsModel->ChangeSkin(tile.SkinId());
    UpdateUI();
}

tasks::IKiwoTask<> SkinsShopUI::BuyRandomSkin() {
    // Taken once at the start, so the flow stays tied to this show even if the screen is hidden
    // and shown again.
    const tasks::CancellationToken token = ShowToken();
    Required(_uiBlocker, "_uiBlocker").SetActive(true);

    std::vector<SkinsShopElementUI*> lockedSkinsUI;
    for (SkinsShopElementUI* tile : _allSkinsUI) {
        if (!_skinsModel->IsOwned(tile->SkinId())) lockedSkinsUI.push_back(tile);
    }
    // With 3 tiles not owned the list grows to 12 entries and 6 are drawn, 160 ms apart, about one
    // second in all. With none, the loop is skipped and Random::Range does not get an empty range.
    const std::size_t playLoops = 2 * lockedSkinsUI.size();
    // Four copies in a row, so every draw of the roulette finds an entry.
    for (int copy = 0; copy < 2; ++copy) {
        const std::vector<SkinsShopElementUI*> copyOf = lockedSkinsUI;
        lockedSkinsUI.insert(lockedSkinsUI.end(), copyOf.begin(), copyOf.end());
    }
    for (std::size_t loop = 0; loop < playLoops; ++loop) {
        const int index = engine::Random::Range(0, static_cast<int>(lockedSkinsUI.size()));
        lockedSkinsUI[static_cast<std::size_t>(index)]->HighlightAnim().PlayQueued(HighlightClip);
        lockedSkinsUI.erase(lockedSkinsUI.begin() + index);
        const tasks::IKiwoTask<> step = tasks::KiwoTasksUtilities::Delay(PlayRateMilliseconds, token);
        co_await step;
    }

    // The roulette is only for show: the model draws the skin here, by weight, so the winner need
    // not be the last tile highlighted. Until this line the flow spends no coins, and a Hide
    // during the roulette buys nothing.
    const std::string buyedSkinId = _skinsModel->BuyNextRandomSkin();
    const auto target = std::find_if(_allSkinsUI.begin(), _allSkinsUI.end(),
                                     [&](const SkinsShopElementUI* tile) { return tile->SkinId() == buyedSkinId; });
    if (target == _allSkinsUI.end()) {
        throw util::InvalidOperationException("SkinsShopUI: the shop has no tile of the bought skin '" + buyedSkinId +
                                              "'");
    }
    SkinsShopElementUI& tile = **target;
    tile.HighlightAnim().Play();
    const tasks::IKiwoTask<> settle = tasks::KiwoTasksUtilities::Delay(PlayRateMilliseconds / 2, token);
    co_await settle;

    tile.Particles().Play();
    _uiBlocker->SetActive(false);
    _skinsModel->ChangeSkin(buyedSkinId);
    UpdateUI();
}

void SkinsShopUI::Describe(engine::FieldList<SkinsShopUI>& fields) {
    fields.Field("_uiBlocker", &SkinsShopUI::_uiBlocker)
        .Field("buyRandomSkinButton", &SkinsShopUI::_buyRandomSkinButton)
        .Field("closeBackButton", &SkinsShopUI::_closeBackButton)
        .Field("closeButton", &SkinsShopUI::_closeButton)
        .Field("itemsParent", &SkinsShopUI::_itemsParent)
        .Field("price", &SkinsShopUI::_price)
        .Field("skinElementPrefab", &SkinsShopUI::_skinElementPrefab);
}

}  // namespace progression
