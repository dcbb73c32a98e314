#pragma once

#include <optional>
#include <string>

#include "composition/Arguments.h"
#include "config/JsonFields.h"
#include "config/RemoteConfigsService.h"
#include "engine/core/Clock.h"
#include "progression/CoinsModel.h"
#include "progression/PersistedModel.h"
#include "progression/SkinsModel.h"

namespace progression {

/// Where the player stands in the chain of timed gift boxes.
class PeriodicGiftModel : public PersistedModel<PeriodicGiftModel> {
public:
    /// What the container builds it with.
    using ConstructorArguments = composition::Arguments<config::RemoteConfigsService, CoinsModel, SkinsModel>;

    /// The preference key of the model.
    static constexpr const char* PrefsKey = "PeriodicGiftModel";

    /// When the player last collected a gift; the next box's period counts from here.
    engine::LocalDateTime LastGiftCollectTime{};
    /// Id of the gift box the player gets next; absent when there is none.
    std::optional<std::string> NextGiftBoxId;

    /// A model that reads the gift boxes of `configs` and rewards into `coins` and `skins`; all
    /// must outlive it.
    PeriodicGiftModel(const config::RemoteConfigsService& configs, CoinsModel& coins, SkinsModel& skins);

    /// "PeriodicGiftModel".
    std::string GetPrefsKey() const override;

    /// Collected now (the engine clock), the first gift box of the configuration next (absent
    /// when the configuration has no gift box).
    void InitByDefaultValues() override;

    /// The stored fields: LastGiftCollectTime, NextGiftBoxId.
    static void Describe(config::Fields<PeriodicGiftModel>& fields);

private:
    const config::RemoteConfigsService& _remoteConfigsService;
    CoinsModel& _coinsModel;
    SkinsModel& _skinsModel;
};

extern template class PersistedModel<PeriodicGiftModel>;

}  // namespace progression
