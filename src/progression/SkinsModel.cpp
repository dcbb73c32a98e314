/*
 * Keeps which skins a player owns, which one is worn and how many random purchases were made, and
 * sells skins for coins. Skins and prices are read from the configuration service on each call,
 * while the three stored fields live here and are written by Save. Both purchase paths settle what
 * is bought first, then open a save batch, take the coins, call OpenNewSkin and commit. A caller
 * compares the price with the balance beforehand, as the shop screen does.
 */
#include "progression/SkinsModel.h"

#include <algorithm>
#include <utility>

#include "engine/core/ConsoleLog.h"
#include "engine/storage/PreferenceStore.h"
#include "progression/PersistedModelJson.h"
#include "progression/RandomHelper.h"
#include "util/Errors.h"

namespace progression {

// Pairs with the extern template declaration in the header: the base's members for this model are
// generated here, where PersistedModelJson.h is included.
template class PersistedModel<SkinsModel>;

SkinsModel::SkinsModel(CoinsModel& coins, const config::RemoteConfigsService& configs)
    : _coinsModel(coins), _remoteConfigsService(configs) {}

std::string SkinsModel::GetPrefsKey() const {
    return PrefsKey;
}

void SkinsModel::InitByDefaultValues() {
    OwnedSkinIds = std::vector<std::string>{DefaultSkinId};
    ActiveSkinId = DefaultSkinId;
    RandomOpenCount = 0;
}

const std::vector<config::SkinConfig>& SkinsModel::Skins() const {
    // The empty list is static because the method returns a reference, which must stay valid after
    // the return.
    static const std::vector<config::SkinConfig> none;
    const auto& collection = _remoteConfigsService.SkinCollection;
    return collection && collection->Skins ? *collection->Skins : none;
}

bool SkinsModel::IsOwned(std::string_view skinId) const {
    return OwnedSkinIds && std::find(OwnedSkinIds->begin(), OwnedSkinIds->end(), skinId) != OwnedSkinIds->end();
}

void SkinsModel::ChangeSkin(const std::string& skinId) {
    ActiveSkinId = skinId;
    // Handlers run before Save, so they see the new ActiveSkinId on the model before it is
    // written.
    SkinChangedEvent.Invoke(skinId);
    Save();
}

void SkinsModel::OpenNewSkin(const std::string& skinId) {
    if (IsOwned(skinId)) {
        engine::ConsoleLog::Warning("Skin " + skinId + " already opened!!!");
        return;
    }
    // A stored document without a list of owned skins starts one.
    if (!OwnedSkinIds) OwnedSkinIds.emplace();
    OwnedSkinIds->push_back(skinId);
    NewSkinOpenedEvent.Invoke(skinId);
    Save();
}

void SkinsModel::BuyNewSkin(const std::string& skinId) {
    // Ownership is tested here as well as in OpenNewSkin, because by the time OpenNewSkin refused
    // the skin its coins would be spent.
    if (IsOwned(skinId)) {
        engine::ConsoleLog::Warning("Skin " + skinId + " already opened!!!");
        return;
    }
    const auto& collection = _remoteConfigsService.SkinCollection;
    const config::SkinConfig* skin = collection ? collection->GetByID(skinId) : nullptr;
    if (!skin) throw util::ArgumentException("There is no skin with the id '" + skinId + "'", "skinId");
    // The coins and the skin reach the store together: a stop in between loses neither.
    engine::PreferenceStore::SaveBatch together(engine::PreferenceStore::Current());
    _coinsModel.SpentCoins(skin->CoinsCost);
    OpenNewSkin(skinId);
    together.Commit();
}

std::optional<std::string> SkinsModel::GetNextRandomSkinId() const {
    std::vector<std::pair<std::string, std::int32_t>> candidates;
    for (const config::SkinConfig& skin : Skins()) {
        // A record without an id cannot be owned or worn: it is never drawn.
        if (!skin.Id || skin.ExcludeFromRandomSkin || IsOwned(*skin.Id)) continue;
        candidates.emplace_back(*skin.Id, skin.Probability);
    }
    if (candidates.empty()) return std::nullopt;
    return RandomHelper::GetElementByWeight(candidates);
}

std::optional<std::int32_t> SkinsModel::NextRandomSkinPrice() const {
    const auto& collection = _remoteConfigsService.SkinCollection;
    if (!collection || !collection->RandomSkinBuyCostProgression || RandomOpenCount < 0) return std::nullopt;
    const auto& progression = *collection->RandomSkinBuyCostProgression;
    if (static_cast<std::size_t>(RandomOpenCount) >= progression.size()) return std::nullopt;
    // RandomOpenCount is the index of the next price: with prices 100, 200 and 300, a count of 2
    // gives 300 and a count of 3 gives none.
    return progression[static_cast<std::size_t>(RandomOpenCount)];
}

bool SkinsModel::CanBuyNextRandomSkin() const { return NextRandomSkinPrice().has_value() && !AllRandomSkinsOpened(); }

std::string SkinsModel::BuyNextRandomSkin() {
    const std::optional<std::int32_t> price = NextRandomSkinPrice();
    if (!price) {
        throw util::InvalidOperationException("No random skin can be bought: the price progression is used up after " +
                                              std::to_string(RandomOpenCount) + " purchases");
    }
    // Price and skin are both settled before the batch opens, so either exception leaves coins and
    // count as they were.
    const std::optional<std::string> skinId = GetNextRandomSkinId();
    if (!skinId) throw util::InvalidOperationException("No random skin can be bought: every skin is opened");
    engine::PreferenceStore::SaveBatch together(engine::PreferenceStore::Current());
    _coinsModel.SpentCoins(*price);
    // Raised before OpenNewSkin, so handlers of NewSkinOpenedEvent already get the following price
    // from NextRandomSkinPrice.
    RandomOpenCount += 1;
    OpenNewSkin(*skinId);
    Save();
    together.Commit();
    return *skinId;
}

bool SkinsModel::AllSkinsOpened() const {
    const std::size_t owned = OwnedSkinIds ? OwnedSkinIds->size() : 0;
    return owned == Skins().size();
}

// An empty collection gives true, since std::all_of holds for an empty range, and
// CanBuyNextRandomSkin is then false.
bool SkinsModel::AllRandomSkinsOpened() const {
    return std::all_of(Skins().begin(), Skins().end(), [&](const config::SkinConfig& skin) {
        // A record without an id is never drawn (above), so it counts as done.
        return skin.ExcludeFromRandomSkin || !skin.Id || IsOwned(*skin.Id);
    });
}

void SkinsModel::Describe(config::Fields<SkinsModel>& fields) {
    fields.Field("OwnedSkinIds", &SkinsModel::OwnedSkinIds)
        .Field("ActiveSkinId", &SkinsModel::ActiveSkinId)
        .Field("RandomOpenCount", &SkinsModel::RandomOpenCount);
}

}  // namespace progression
