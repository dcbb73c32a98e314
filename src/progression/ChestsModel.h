#pragma once

#include <cstdint>
#include <string>

#include "composition/Arguments.h"
#include "config/JsonFields.h"
#include "config/RemoteConfigsService.h"
#include "progression/CoinsModel.h"
#include "progression/PersistedModel.h"
#include "progression/SkinsModel.h"

namespace progression {

/// The player's chest keys and how many chests the player has opened.
class ChestsModel : public PersistedModel<ChestsModel> {
public:
    /// What the container builds it with.
    using ConstructorArguments = composition::Arguments<config::RemoteConfigsService, SkinsModel, CoinsModel>;

    /// The preference key of the model.
    static constexpr const char* PrefsKey = "ChestsModel";

    /// Keys the player holds.
    std::int32_t KeysCount = 0;
    /// Chests the player has opened.
    std::int32_t OpenedChestsCount = 0;

    /// A model that reads the chests of `configs` and rewards into `skins` and `coins`; all must
    /// outlive it.
    ChestsModel(const config::RemoteConfigsService& configs, SkinsModel& skins, CoinsModel& coins);

    /// "ChestsModel".
    std::string GetPrefsKey() const override;

    /// No keys, no chest opened.
    void InitByDefaultValues() override;

    /// The stored fields: KeysCount, OpenedChestsCount.
    static void Describe(config::Fields<ChestsModel>& fields);

private:
    const config::RemoteConfigsService& _remoteConfigsService;
    SkinsModel& _skinsModel;
    CoinsModel& _coinsModel;
};

extern template class PersistedModel<ChestsModel>;

}  // namespace progression
