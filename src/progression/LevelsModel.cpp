#include "progression/LevelsModel.h"

#include "progression/PersistedModelJson.h"

#include <type_traits>

namespace progression {

template class PersistedModel<LevelsModel>;

namespace {

/// The member of `ScenesEnum` with the greatest value.
constexpr ScenesEnum LastScene() {
    ScenesEnum last = EnumMembers(ScenesEnum{}).front().Value;
    for (const auto& member : EnumMembers(ScenesEnum{})) {
        if (member.Value > last) last = member.Value;
    }
    return last;
}

}  // namespace

void LevelsModel::NextLevel() {
    // Past the last member the chain starts again (tested before adding, so that no stored
    // number can overflow).
    using Underlying = std::underlying_type_t<ScenesEnum>;
    CurrentLevel = CurrentLevel >= LastScene()
                       ? ScenesEnum::Level_one
                       : static_cast<ScenesEnum>(static_cast<Underlying>(CurrentLevel) + 1);
    Save();
}

void LevelsModel::SetLevel(ScenesEnum level) {
    CurrentLevel = level;
    Save();
}

std::string LevelsModel::GetPrefsKey() const {
    return PrefsKey;
}

void LevelsModel::InitByDefaultValues() {
    CurrentLevel = ScenesEnum::Level_one;
}

void LevelsModel::Describe(config::Fields<LevelsModel>& fields) {
    fields.Field("CurrentLevel", &LevelsModel::CurrentLevel);
}

}  // namespace progression
