/*
 * Maps the skin records and their collection to JSON keys, and looks a skin up by id.
 */
#include "config/SkinConfig.h"

#include "config/FindById.h"
#include "config/JsonConventions.h"

namespace config {

void SkinConfig::Describe(Fields<SkinConfig>& fields) {
    fields.Field("Id", &SkinConfig::Id)
        .Field("ExcludeFromRandomSkin", &SkinConfig::ExcludeFromRandomSkin)
        .Field("IconName", &SkinConfig::IconName)
        .Field("Probability", &SkinConfig::Probability)
        .Field("CoinsCost", &SkinConfig::CoinsCost);
}

// The result points into `Skins`, so it must not be kept once that vector is refilled or the
// collection is gone.
const SkinConfig* SkinCollectionConfig::GetByID(std::optional<std::string_view> id) const noexcept {
    return FindById(Skins, id);
}

void SkinCollectionConfig::Describe(Fields<SkinCollectionConfig>& fields) {
    fields.Field("Skins", &SkinCollectionConfig::Skins)
        .Field("RandomSkinBuyCostProgression", &SkinCollectionConfig::RandomSkinBuyCostProgression);
}

}  // namespace config
