#include "progression/PeriodicGiftModel.h"

#include "engine/core/MainThread.h"
#include "progression/PersistedModelJson.h"

namespace progression {

template class PersistedModel<PeriodicGiftModel>;

PeriodicGiftModel::PeriodicGiftModel(const config::RemoteConfigsService& configs, CoinsModel& coins,
                                     SkinsModel& skins)
    : _remoteConfigsService(configs), _coinsModel(coins), _skinsModel(skins) {}

std::string PeriodicGiftModel::GetPrefsKey() const {
    return PrefsKey;
}

void PeriodicGiftModel::InitByDefaultValues() {
    LastGiftCollectTime = engine::MainThread::CurrentClock().Now();
    NextGiftBoxId.reset();
    const auto& gifts = _remoteConfigsService.PeriodicGiftConfig;
    if (gifts && gifts->GiftBoxs && !gifts->GiftBoxs->empty()) NextGiftBoxId = gifts->GiftBoxs->front().Id;
}

void PeriodicGiftModel::Describe(config::Fields<PeriodicGiftModel>& fields) {
    fields.Field("LastGiftCollectTime", &PeriodicGiftModel::LastGiftCollectTime)
        .Field("NextGiftBoxId", &PeriodicGiftModel::NextGiftBoxId);
}

}  // namespace progression
