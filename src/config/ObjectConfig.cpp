/*
 * Ties the track-object record and its collection to their JSON member names and finds a record by
 * id.
 */
#include "config/ObjectConfig.h"

#include "config/FindById.h"
#include "config/JsonConventions.h"

namespace config {

void ObjectConfig::Describe(Fields<ObjectConfig>& fields) {
    // A member the document lacks leaves its field at the default. `Speed` accepts 2 as well as
    // 2.5, while `Damage` and `Heal` raise on 2.5.
    fields.Field("Id", &ObjectConfig::Id)
        .Field("Prefab", &ObjectConfig::Prefab)
        .Field("Speed", &ObjectConfig::Speed)
        .Field("Damage", &ObjectConfig::Damage)
        .Field("Heal", &ObjectConfig::Heal)
        .Field("SlowDownValue", &ObjectConfig::SlowDownValue)
        .Field("SlowingDownDuration", &ObjectConfig::SlowingDownDuration);
}

const ObjectConfig* ObjectsCollectionConfig::GetById(std::optional<std::string_view> id) const noexcept {
    return FindById(Objects, id);
}

void ObjectsCollectionConfig::Describe(Fields<ObjectsCollectionConfig>& fields) {
    fields.Field("Objects", &ObjectsCollectionConfig::Objects);
}

}  // namespace config
