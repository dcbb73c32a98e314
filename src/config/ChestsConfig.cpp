/*
 * Binds the JSON member names of the chests record to its fields. The quoted names belong to the
 * document format, so renaming a C++ member must leave them unchanged.
 */
#include "config/ChestsConfig.h"

#include "config/JsonConventions.h"

namespace config {

void ChestsConfig::Describe(Fields<ChestsConfig>& fields) {
    fields.Field("MinCoins", &ChestsConfig::MinCoins)
        .Field("MaxCoins", &ChestsConfig::MaxCoins)
        .Field("GiveSkinInOpenedChestNumber", &ChestsConfig::GiveSkinInOpenedChestNumber)
        .Field("CountAdditionalKeysPerAdShow", &ChestsConfig::CountAdditionalKeysPerAdShow)
        .Field("CountShowAdPerOneChestsWindow", &ChestsConfig::CountShowAdPerOneChestsWindow);
}

}  // namespace config
