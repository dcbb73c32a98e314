#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "composition/Arguments.h"
#include "config/JsonFields.h"
#include "config/RemoteConfigsService.h"
#include "progression/CoinsModel.h"
#include "progression/PersistedModel.h"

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

    /// A model that pays with `coins` and reads the skins of `configs`; both must outlive it.
    SkinsModel(CoinsModel& coins, const config::RemoteConfigsService& configs);

    /// "SkinsModel".
    std::string GetPrefsKey() const override;

    /// Owning and wearing only the default skin, nothing opened at random.
    void InitByDefaultValues() override;

    /// The stored fields: OwnedSkinIds, ActiveSkinId, RandomOpenCount.
    static void Describe(config::Fields<SkinsModel>& fields);

private:
    CoinsModel& _coinsModel;
    const config::RemoteConfigsService& _remoteConfigsService;
};

extern template class PersistedModel<SkinsModel>;

}  // namespace progression
