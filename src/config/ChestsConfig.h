#pragma once

#include <cstdint>

#include "config/JsonFields.h"

namespace config {

/// The "chests" document: coin rewards of chests and the keys offered for ads.
struct ChestsConfig {
    /// Smallest coin reward of a chest (inclusive).
    std::int32_t MinCoins = 0;
    /// Bound of the coin reward, exclusive: rewards are drawn from `MinCoins` to `MaxCoins` - 1.
    std::int32_t MaxCoins = 0;
    /// The ordinal, over all chests the player ever opened, of the chest that holds a skin.
    std::int32_t GiveSkinInOpenedChestNumber = 0;
    /// Carried in the record; nothing reads it.
    std::int32_t CountAdditionalKeysPerAdShow = 0;
    /// How many times the extra-keys button can be used each time the chests window opens.
    std::int32_t CountShowAdPerOneChestsWindow = 0;

    /// The JSON fields, in document order.
    static void Describe(Fields<ChestsConfig>& fields);
};

}  // namespace config
