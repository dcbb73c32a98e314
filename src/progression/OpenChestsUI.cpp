/*
 * Runs one chests window from opening to closing. Show generates the contents as a queue, builds a
 * closed tile for each and follows the model's key count. A tap takes the front of the queue,
 * opens it in the model and reveals it on the tapped tile, so contents belong to no tile
 * beforehand. Key changes arrive through the model's event and reset the slots, the tiles and the
 * next button. Injection must come before Show, and Clear undoes what Show set up, both on closing
 * and on reopening.
 */
#include "progression/OpenChestsUI.h"

#include <string>
#include <utility>

#include "composition/Container.h"
#include "composition/IDIService.h"
#include "composition/ObjectsFactory.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "progression/ChestInChestsUI.h"
#include "util/Errors.h"

namespace progression {

namespace {

/// Tiles a row of the window holds.
constexpr int ChestsPerRow = 3;

/// Centres `tile` in cell `index` of a grid of `ChestsPerRow` columns and `count` cells laid over
/// the parent's rectangle, rows from the top; the tile keeps its own size.
void PlaceInGrid(engine::ui::RectTransform& tile, int index, int count) {
    // Rounds up, so 9 cells give 3 rows and 10 give 4.
    const int rows = (count + ChestsPerRow - 1) / ChestsPerRow;
    const float column = static_cast<float>(index % ChestsPerRow);
    const float row = static_cast<float>(index / ChestsPerRow);
    // A fraction of the parent's rectangle, with y measured from the bottom. For 9 cells, index 0
    // gives (1/6, 5/6) and index 4 gives (0.5, 0.5). A count of 0 would give no rows to divide by.
    const engine::Vector2 centre{(column + 0.5f) / ChestsPerRow, 1.0f - (row + 0.5f) / static_cast<float>(rows)};
    tile.AnchorMin = centre;
    tile.AnchorMax = centre;
    tile.AnchoredPosition = engine::Vector2(0.0f);
}

}  // namespace

void OpenChestsUI::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _diService = &injectionScope.Locate<composition::IDIService>();
    _chestsModel = &injectionScope.Locate<ChestsModel>();
    _remoteConfigsService = &injectionScope.Locate<config::RemoteConfigsService>();
}

void OpenChestsUI::Show(ExtraKeysHandler showAdForExtraKeysHandler) {
    // The checks down to chestPrefab come before Clear, so when one of them throws, a window that
    // is already open stays as it was.
    if (!_diService || !_chestsModel || !_remoteConfigsService) {
        throw util::NullReferenceException("OpenChestsUI: it was not injected");
    }
    const auto config = _remoteConfigsService->ChestsConfig;
    if (!config) throw util::NullReferenceException("OpenChestsUI: the configuration has no chests record");
    engine::ui::Button& next = Required(nextButton, "nextButton");
    engine::ui::Button& moreKeys = Required(getMoreKeysButton, "getMoreKeysButton");
    if (!chestPrefab) {
        throw util::NullReferenceException("The screen '" + Owner().Name() + "' has no chestPrefab set in its scene");
    }
    // A second Show without a Hide starts a new window rather than stacking one on the other.
    Clear();

    BaseUI::Show();
    // Replaces whatever the previous window left in the queue, since Clear does not empty it.
    _generatedChests = _chestsModel->GenerateChests();
    _showAdForExtraKeysHandler = std::move(showAdForExtraKeysHandler);
    _countAdShowsLeft = config->CountShowAdPerOneChestsWindow;

    // Stays disabled while the tiles are built; UpdateKeys decides its state at the end.
    next.Interactable = false;
    next.OnClick().Subscribe([this] { Hide(); });
    moreKeys.Interactable = true;
    moreKeys.OnClick().Subscribe([this] { ShowAdForKeys(); });

    composition::ObjectsFactory& factory = _diService->ObjectsFactory();
    for (std::size_t i = 0; i < _generatedChests.size(); ++i) {
        engine::GameObject& object = factory.CreateNewSceneObjectInstance(chestPrefab, chestsParent);
        auto* tile = object.GetComponent<ChestInChestsUI>();
        if (!tile) {
            // The new object is not yet in allChestUI, so Clear would not find it; it has to be
            // destroyed here before the throw.
            object.GetWorld().Destroy(object);
            throw util::InvalidOperationException("OpenChestsUI: the chest template '" + chestPrefab.Name +
                                                  "' has no ChestInChestsUI on its root object");
        }
        if (auto* rect = object.GetComponent<engine::ui::RectTransform>()) {
            // The tile is not yet in the list, so the list's size is its zero-based cell. The
            // queue keeps its full size here, as only OpenChestHandler pops it.
            PlaceInGrid(*rect, static_cast<int>(allChestUI.size()), static_cast<int>(_generatedChests.size()));
        }
        allChestUI.push_back(tile);
        tile->Show([this](ChestInChestsUI& tapped) { OpenChestHandler(tapped); });
    }

    // Subscribed once all tiles exist. The event reports changes only, so the current count is
    // applied by hand right after.
    _keysSubscription = _chestsModel->KeysChangedEvent.Subscribe(
        [this](std::int32_t count, std::int32_t diff) { UpdateKeys(count, diff); });
    UpdateKeys(_chestsModel->KeysCount, 0);
}

void OpenChestsUI::Hide() {
    Clear();
    BaseUI::Hide();
}

// Can run on a window that was never opened or is already cleared: an empty subscription, unset
// buttons and an empty tile list are all passed over.
void OpenChestsUI::Clear() {
    if (_keysSubscription && _chestsModel) _chestsModel->KeysChangedEvent.Unsubscribe(*_keysSubscription);
    _keysSubscription.reset();
    if (nextButton) nextButton->RemoveAllListeners();
    if (getMoreKeysButton) getMoreKeysButton->RemoveAllListeners();
    for (ChestInChestsUI* tile : allChestUI) {
        // The object may have been destroyed elsewhere while the list still names it.
        if (tile->Owner().IsDestroyed()) continue;
        tile->Hide();
        tile->Owner().GetWorld().Destroy(tile->Owner());
    }
    allChestUI.clear();
}

void OpenChestsUI::ShowAdForKeys() {
    --_countAdShowsLeft;
    // From a count of 2, the second press reaches 0 and disables the button. A count that starts
    // at 0 steps to -1 and never meets this test, so the button stays enabled.
    if (_countAdShowsLeft == 0 && getMoreKeysButton) getMoreKeysButton->Interactable = false;
    if (_showAdForExtraKeysHandler) _showAdForExtraKeysHandler();
}

void OpenChestsUI::OpenChestHandler(ChestInChestsUI& tile) {
    if (_generatedChests.empty()) throw util::InvalidOperationException("OpenChestsUI: every chest was handed out");
    // Moved into a local because pop destroys the front element, while the contents are still
    // needed for the model and the tile.
    const ChestsModel::GeneratedChest chest = std::move(_generatedChests.front());
    _generatedChests.pop();
    _chestsModel->OpenChest(chest);
    if (chest.IsSkin) {
        tile.OpenWithSkin();
    } else {
        tile.OpenWithCoins(chest.CoinsReward);
    }
}

// Works everything out from the count and the tiles' state, not from the difference, so it may run
// at any time and repeatedly.
void OpenChestsUI::UpdateKeys(std::int32_t count, std::int32_t /*diff*/) {
    for (std::size_t i = 0; i < keysImages.size(); ++i) {
        if (!keysImages[i]) continue;
        // Compared as signed 64-bit values: an unsigned comparison would turn a negative count
        // into a huge one and light every slot.
        keysImages[i]->Sprite = static_cast<std::int64_t>(i) < count ? keySprite : emptyKeySprite;
    }
    std::int64_t unopened = 0;
    for (ChestInChestsUI* tile : allChestUI) {
        if (tile->isOpened) continue;
        ++unopened;
        // With 2 keys and 3 closed tiles, the first two become available and the third does not.
        // Opened tiles use up none of the count.
        tile->SetAwailable(count >= unopened);
    }
    // The window can be left once no key is left, and also once no chest is (keys to spare) or
    // the keys have gone below zero: otherwise nothing could close it.
    if (nextButton) nextButton->Interactable = count <= 0 || unopened == 0;
}

void OpenChestsUI::Describe(engine::FieldList<OpenChestsUI>& fields) {
    fields.Field("keysImages", &OpenChestsUI::keysImages)
        .Field("keySprite", &OpenChestsUI::keySprite)
        .Field("emptyKeySprite", &OpenChestsUI::emptyKeySprite)
        .Field("chestsParent", &OpenChestsUI::chestsParent)
        .Field("chestPrefab", &OpenChestsUI::chestPrefab)
        .Field("getMoreKeysButton", &OpenChestsUI::getMoreKeysButton)
        .Field("nextButton", &OpenChestsUI::nextButton);
}

}  // namespace progression
