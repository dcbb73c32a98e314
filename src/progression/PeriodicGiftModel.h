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

    /// Whether a gift box is left to give (`NextGiftBoxId` is present).
    bool GiftAvailable() const noexcept { return NextGiftBoxId.has_value(); }

    /// Whether the next box is ready: one is left and its period since `LastGiftCollectTime` has
    /// passed by the engine clock. Raises `util::InvalidOperationException` when the configuration
    /// has no box of that id.
    bool GiftReady() const;

    /// How long until the next box is ready: 0 when no box is left, negative once it is ready.
    /// Raises `util::InvalidOperationException` as `GiftReady` does.
    engine::Duration TimeLeft() const;

    /// `TimeLeft` as the countdown shows it: "2d:5h" from one day on, else "1:2:05", "1:05" or
    /// "0:09" (hours and minutes unpadded, seconds with two digits).
    std::string TimeLeftPretty() const;

    /// Gives the next box: its coins (when more than 0) to the coins model, its skin (when it has
    /// one) to the skins model; then collected now, the box after it next (none after the last),
    /// and saved, all in one transaction of the store (a stop never gives a gift twice). It does
    /// not check readiness: the screens call it only for a ready gift. Raises
    /// `util::InvalidOperationException` and changes nothing when the configuration has no box of
    /// that id.
    void CollectGift();

    /// Collected now (the engine clock), the first gift box of the configuration next (absent
    /// when the configuration has no gift box).
    void InitByDefaultValues() override;

    /// The stored fields: LastGiftCollectTime, NextGiftBoxId.
    static void Describe(config::Fields<PeriodicGiftModel>& fields);

private:
    /// The configured box named by `NextGiftBoxId`, or the error above.
    const config::PeriodicGiftConfig::PeriodicGiftBoxConfig& NextBox() const;
    [[noreturn]] void ThrowNoBox() const;

    const config::RemoteConfigsService& _remoteConfigsService;
    CoinsModel& _coinsModel;
    SkinsModel& _skinsModel;
};

extern template class PersistedModel<PeriodicGiftModel>;

}  // namespace progression
