#include "progression/CoinsModel.h"

#include "progression/PersistedModelJson.h"

namespace progression {

template class PersistedModel<CoinsModel>;

void CoinsModel::AddCoins(std::int32_t coins) {
    CoinsCount += coins;
    CoinsChangedEvent.Invoke(CoinsCount, coins);
    Save();
}

void CoinsModel::SpentCoins(std::int32_t coins) {
    CoinsCount -= coins;
    CoinsChangedEvent.Invoke(CoinsCount, -coins);
    Save();
}

std::string CoinsModel::GetPrefsKey() const {
    return PrefsKey;
}

void CoinsModel::InitByDefaultValues() {
    CoinsCount = 0;
}

void CoinsModel::Describe(config::Fields<CoinsModel>& fields) {
    fields.Field("CoinsCount", &CoinsModel::CoinsCount);
}

}  // namespace progression
