#include "progression/SkinsModel.h"

#include "progression/PersistedModelJson.h"

namespace progression {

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

void SkinsModel::Describe(config::Fields<SkinsModel>& fields) {
    fields.Field("OwnedSkinIds", &SkinsModel::OwnedSkinIds)
        .Field("ActiveSkinId", &SkinsModel::ActiveSkinId)
        .Field("RandomOpenCount", &SkinsModel::RandomOpenCount);
}

}  // namespace progression
