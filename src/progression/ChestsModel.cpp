#include "progression/ChestsModel.h"

#include "progression/PersistedModelJson.h"

namespace progression {

template class PersistedModel<ChestsModel>;

ChestsModel::ChestsModel(const config::RemoteConfigsService& configs, SkinsModel& skins, CoinsModel& coins)
    : _remoteConfigsService(configs), _skinsModel(skins), _coinsModel(coins) {}

std::string ChestsModel::GetPrefsKey() const {
    return PrefsKey;
}

void ChestsModel::InitByDefaultValues() {
    KeysCount = 0;
    OpenedChestsCount = 0;
}

void ChestsModel::Describe(config::Fields<ChestsModel>& fields) {
    fields.Field("KeysCount", &ChestsModel::KeysCount).Field("OpenedChestsCount", &ChestsModel::OpenedChestsCount);
}

}  // namespace progression
