/*
 * Ties the level record and its collection to their JSON member names and finds a level by id. The
 * order of the `Field` calls is the order in which members are written.
 */
#include "config/LevelConfig.h"

#include "config/FindById.h"
#include "config/JsonConventions.h"

namespace config {

void LevelConfig::Describe(Fields<LevelConfig>& fields) {
    fields.Field("Id", &LevelConfig::Id)
        .Field("Player", &LevelConfig::Player)
        .Field("LevelTime", &LevelConfig::LevelTime)
        .Field("Bots", &LevelConfig::Bots);
}

const LevelConfig* LevelsCollectionConfig::GetById(std::optional<std::string_view> id) const noexcept {
    return FindById(Levels, id);
}

void LevelsCollectionConfig::Describe(Fields<LevelsCollectionConfig>& fields) {
    fields.Field("Levels", &LevelsCollectionConfig::Levels);
}

}  // namespace config
