#pragma once

#include <cstdint>
#include <queue>
#include <string>
#include <utility>

#include "composition/Arguments.h"
#include "config/JsonFields.h"
#include "config/RemoteConfigsService.h"
#include "progression/CoinsModel.h"
#include "progression/PersistedModel.h"
#include "progression/SkinsModel.h"
#include "util/Event.h"

namespace progression {

/// The player's chest keys and how many chests the player has opened. A chests window offers
/// `MaxChestsCount` chests whose contents `GenerateChests` decides when the window opens; each
/// opening spends a key. The counts stop at the bounds of their type instead of wrapping round.
class ChestsModel : public PersistedModel<ChestsModel> {
public:
    /// The contents of one chest of a window.
    struct GeneratedChest {
        /// Whether the chest holds the skin `SkinId` (and then no coins).
        bool IsSkin = false;
        /// The skin drawn for the window (the same in every chest; empty when none can be won).
        std::string SkinId;
        /// The coins the chest gives when it holds no skin.
        std::int32_t CoinsReward = 0;

        GeneratedChest() = default;
        /// A chest from its three values, in field order.
        GeneratedChest(bool isSkin, std::string skinId, std::int32_t coinsReward)
            : IsSkin(isSkin), SkinId(std::move(skinId)), CoinsReward(coinsReward) {}

        bool operator==(const GeneratedChest&) const = default;
    };

    /// What the container builds it with.
    using ConstructorArguments = composition::Arguments<config::RemoteConfigsService, SkinsModel, CoinsModel>;

    /// The preference key of the model.
    static constexpr const char* PrefsKey = "ChestsModel";
    /// The number of chests a window offers.
    static constexpr int MaxChestsCount = 9;

    /// Keys the player holds.
    std::int32_t KeysCount = 0;
    /// Chests the player has opened.
    std::int32_t OpenedChestsCount = 0;

    /// Raised after every change of the keys with the new count and the signed change made.
    util::Event<std::int32_t, std::int32_t> KeysChangedEvent;

    /// A model that reads the chests of `configs` and rewards into `skins` and `coins`; all must
    /// outlive it.
    ChestsModel(const config::RemoteConfigsService& configs, SkinsModel& skins, CoinsModel& coins);

    /// The contents of a new window, in the order they are handed out. While skins can still be
    /// won (`SkinsModel::AllRandomSkinsOpened` is false) the skin is drawn now and one chest holds
    /// it: the one whose opening brings `OpenedChestsCount` to
    /// `ChestsConfig::GiveSkinInOpenedChestNumber` when that opening falls within the window,
    /// else one at a uniform position. Every chest draws its coins from [`MinCoins`, `MaxCoins`).
    /// Raises `util::NullReferenceException` when the configuration has no chests record.
    std::queue<GeneratedChest> GenerateChests() const;

    /// Spends a key (raising `KeysChangedEvent` and saving), counts the opening and hands out the
    /// chest's skin or coins; then saves again. The saves reach the store in one transaction, so a
    /// stop never leaves a key spent without its reward. No key is required.
    void OpenChest(const GeneratedChest& chest);

    /// Spends a key: raises `KeysChangedEvent(count, -1)` and saves. No key is required.
    void SpentKey();

    /// Adds `count` keys (a negative count takes them): raises `KeysChangedEvent(count, change)`
    /// and saves.
    void AddKey(std::int32_t count);

    /// "ChestsModel".
    std::string GetPrefsKey() const override;

    /// No keys, no chest opened.
    void InitByDefaultValues() override;

    /// The stored fields: KeysCount, OpenedChestsCount.
    static void Describe(config::Fields<ChestsModel>& fields);

private:
    /// Moves the keys by `change`, held to the type's range, then raises the event and saves.
    void ChangeKeysBy(std::int64_t change);

    const config::RemoteConfigsService& _remoteConfigsService;
    SkinsModel& _skinsModel;
    CoinsModel& _coinsModel;
};

extern template class PersistedModel<ChestsModel>;

}  // namespace progression
