/*
 * Ties the gift boxes and their collection to their JSON member names and finds a box by id.
 */
#include "config/PeriodicGiftConfig.h"

#include "config/FindById.h"
#include "config/JsonConventions.h"

namespace config {

void PeriodicGiftConfig::PeriodicGiftBoxConfig::Describe(Fields<PeriodicGiftBoxConfig>& fields) {
    // A null "SkinId" reads as absent, but a null "CoinsCount" raises; leaving that member out
    // gives 0.
    fields.Field("Id", &PeriodicGiftBoxConfig::Id)
        .Field("TimePeriodSeconds", &PeriodicGiftBoxConfig::TimePeriodSeconds)
        .Field("SkinId", &PeriodicGiftBoxConfig::SkinId)
        .Field("CoinsCount", &PeriodicGiftBoxConfig::CoinsCount);
}

const PeriodicGiftConfig::PeriodicGiftBoxConfig* PeriodicGiftConfig::GetById(
    std::optional<std::string_view> id) const noexcept {
    return FindById(GiftBoxs, id);
}

void PeriodicGiftConfig::Describe(Fields<PeriodicGiftConfig>& fields) {
    fields.Field("GiftBoxs", &PeriodicGiftConfig::GiftBoxs);
}

}  // namespace config
