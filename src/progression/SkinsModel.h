#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composition/Arguments.h"
#include "config/JsonFields.h"
#include "config/RemoteConfigsService.h"
#include "progression/CoinsModel.h"
#include "progression/PersistedModel.h"
#include "util/Event.h"

namespace progression {

/// The skins the player owns and wears.
class SkinsModel : public PersistedModel<SkinsModel> {
public:
    /// What the container builds it with.
    using ConstructorArguments = composition::Arguments<CoinsModel, config::RemoteConfigsService>;

    /// The preference key of the model.
    static constexpr const char* PrefsKey = "SkinsModel";
    /// The skin every player owns from the start.
    static constexpr const char* DefaultSkinId = "default";

    /// Ids of the skins the player owns; absent when a stored document has no list.
    std::optional<std::vector<std::string>> OwnedSkinIds;
    /// Id of the skin the player wears; absent when a stored document has none.
    std::optional<std::string> ActiveSkinId;
    /// How many skins the player has opened at random.
    std::int32_t RandomOpenCount = 0;

    /// Raised with the id of every skin the player comes to own.
    util::Event<const std::string&> NewSkinOpenedEvent;
    /// Raised with the id of the skin the player puts on.
    util::Event<const std::string&> SkinChangedEvent;

    /// A model that pays with `coins` and reads the skins of `configs`; both must outlive it.
    SkinsModel(CoinsModel& coins, const config::RemoteConfigsService& configs);

    /// "SkinsModel".
    std::string GetPrefsKey() const override;

    /// Owning and wearing only the default skin, nothing opened at random.
    void InitByDefaultValues() override;

    /// Wears `skinId` (owned or not), raises `SkinChangedEvent` and saves.
    void ChangeSkin(const std::string& skinId);

    /// Adds `skinId` to the owned skins, raises `NewSkinOpenedEvent` and saves; a skin already
    /// owned only logs the warning "Skin <id> already opened!!!".
    void OpenNewSkin(const std::string& skinId);

    /// Pays the skin's `CoinsCost` (without looking at the balance), then opens it as
    /// `OpenNewSkin` does, the coins and the skin reaching the store in one transaction; a skin
    /// already owned only logs the warning. Raises
    /// `util::ArgumentException` for an id the skin collection does not hold, changing nothing.
    void BuyNewSkin(const std::string& skinId);

    /// A skin drawn by weight (`Probability`) among those neither owned nor excluded from the
    /// random draw, in collection order; none when there is no such skin. Raises "Element not
    /// found" when every such skin weighs zero.
    std::optional<std::string> GetNextRandomSkinId() const;

    /// Whether a random purchase can be made: a price is left in `RandomSkinBuyCostProgression`
    /// for `RandomOpenCount` and some skin can still be drawn.
    bool CanBuyNextRandomSkin() const;

    /// The price of the next random purchase; none when the price progression is used up.
    std::optional<std::int32_t> NextRandomSkinPrice() const;

    /// Draws a skin (`GetNextRandomSkinId`), pays the next price of the progression (without
    /// looking at the balance), counts the purchase, opens the skin and saves, every save in one
    /// transaction of the store; returns its id.
    /// Raises `util::InvalidOperationException`, changing nothing, when no purchase can be made
    /// (`CanBuyNextRandomSkin`).
    std::string BuyNextRandomSkin();

    /// Whether the player owns as many skins as the collection holds (a count comparison).
    bool AllSkinsOpened() const;

    /// Whether every skin of the collection is owned or excluded from the random draw.
    bool AllRandomSkinsOpened() const;

    /// Whether the player owns `skinId`.
    bool IsOwned(std::string_view skinId) const;

    /// The stored fields: OwnedSkinIds, ActiveSkinId, RandomOpenCount.
    static void Describe(config::Fields<SkinsModel>& fields);

private:
    /// The skins of the configuration; empty while no skins document has been applied.
    const std::vector<config::SkinConfig>& Skins() const;

    CoinsModel& _coinsModel;
    const config::RemoteConfigsService& _remoteConfigsService;
};

extern template class PersistedModel<SkinsModel>;

}  // namespace progression
