#include "progression/ChestsModel.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/core/Random.h"
#include "engine/storage/PreferenceStore.h"
#include "progression/PersistedModelJson.h"
#include "util/Errors.h"

namespace progression {

template class PersistedModel<ChestsModel>;

namespace {

/// `value` held to the range of a 32-bit signed integer.
std::int32_t Saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

/// A position no chest of a window has.
constexpr int NoSkinPosition = 10;

}  // namespace

ChestsModel::ChestsModel(const config::RemoteConfigsService& configs, SkinsModel& skins, CoinsModel& coins)
    : _remoteConfigsService(configs), _skinsModel(skins), _coinsModel(coins) {}

std::queue<ChestsModel::GeneratedChest> ChestsModel::GenerateChests() const {
    // Held for the whole window: a refresh replaces the record as a whole.
    const std::shared_ptr<const config::ChestsConfig> config = _remoteConfigsService.ChestsConfig;
    if (!config) throw util::NullReferenceException("ChestsModel: the configuration has no chests record");

    std::string skinId;
    int skinPosition = NoSkinPosition;
    if (!_skinsModel.AllRandomSkinsOpened()) {
        // A draw that finds no skin leaves every chest with coins rather than a chest of nothing.
        if (const std::optional<std::string> drawn = _skinsModel.GetNextRandomSkinId()) {
            skinId = *drawn;
            skinPosition = engine::Random::Range(0, MaxChestsCount);
            const std::int64_t left = std::int64_t{config->GiveSkinInOpenedChestNumber} - OpenedChestsCount;
            if (left > 0 && left <= MaxChestsCount) skinPosition = static_cast<int>(left - 1);
        }
    }

    std::queue<GeneratedChest> chests;
    for (int i = 0; i < MaxChestsCount; ++i) {
        const std::int32_t coins = engine::Random::Range(config->MinCoins, config->MaxCoins);
        chests.emplace(i == skinPosition, skinId, coins);
    }
    return chests;
}

void ChestsModel::OpenChest(const GeneratedChest& chest) {
    // The key and the reward reach the store together.
    engine::PreferenceStore::SaveBatch together(engine::PreferenceStore::Current());
    ChangeKeysBy(-1);
    OpenedChestsCount = Saturated(std::int64_t{OpenedChestsCount} + 1);
    if (chest.IsSkin) {
        _skinsModel.OpenNewSkin(chest.SkinId);
    } else {
        _coinsModel.AddCoins(chest.CoinsReward);
    }
    Save();
    together.Commit();
}

void ChestsModel::SpentKey() { ChangeKeysBy(-1); }

void ChestsModel::AddKey(std::int32_t count) { ChangeKeysBy(std::int64_t{count}); }

void ChestsModel::ChangeKeysBy(std::int64_t change) {
    const std::int32_t before = KeysCount;
    KeysCount = Saturated(std::int64_t{before} + change);
    KeysChangedEvent.Invoke(KeysCount, Saturated(std::int64_t{KeysCount} - before));
    Save();
}

std::string ChestsModel::GetPrefsKey() const { return PrefsKey; }

void ChestsModel::InitByDefaultValues() {
    KeysCount = 0;
    OpenedChestsCount = 0;
}

void ChestsModel::Describe(config::Fields<ChestsModel>& fields) {
    fields.Field("KeysCount", &ChestsModel::KeysCount).Field("OpenedChestsCount", &ChestsModel::OpenedChestsCount);
}

}  // namespace progression
