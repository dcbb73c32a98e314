/*
 * Maps the runner records and their collection to JSON keys, and looks a runner up by id.
 */
#include "config/StickmanConfig.h"

#include "config/FindById.h"
#include "config/JsonConventions.h"

namespace config {

void StickmanConfig::Describe(Fields<StickmanConfig>& fields) {
    // The strings are the keys of the document and the member pointers say where each value goes,
    // so a member can be renamed freely while a changed string no longer matches existing
    // documents.
    fields.Field("Id", &StickmanConfig::Id)
        .Field("Prefab", &StickmanConfig::Prefab)
        .Field("MoveSpeed", &StickmanConfig::MoveSpeed)
        .Field("RotationSpeed", &StickmanConfig::RotationSpeed)
        .Field("VelocityToDetectFalling", &StickmanConfig::VelocityToDetectFalling)
        .Field("VelocityToDetectBraking", &StickmanConfig::VelocityToDetectBraking)
        .Field("RespawnDelayAfterFalling", &StickmanConfig::RespawnDelayAfterFalling)
        .Field("RespawnBlinkingDuration", &StickmanConfig::RespawnBlinkingDuration)
        .Field("BlinkingType", &StickmanConfig::BlinkingType)
        .Field("Health", &StickmanConfig::Health)
        .Field("Color", &StickmanConfig::Color)
        .Field("Mask", &StickmanConfig::Mask);
}

// The result points into `Stickmans` and is valid only while that vector stays unchanged.
const StickmanConfig* StickmansCollectionConfig::GetById(std::optional<std::string_view> id) const noexcept {
    return FindById(Stickmans, id);
}

void StickmansCollectionConfig::Describe(Fields<StickmansCollectionConfig>& fields) {
    fields.Field("Stickmans", &StickmansCollectionConfig::Stickmans);
}

}  // namespace config
