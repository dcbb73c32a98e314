#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/JsonFields.h"

namespace config {

/// Set-up of one level's race.
struct LevelConfig {
    /// The level's scene name, which is the name of its scene member ("Level_one").
    std::optional<std::string> Id;
    /// `Id` of the `StickmanConfig` of the player's runner.
    std::optional<std::string> Player;
    /// Time limit of the race in whole seconds.
    std::int32_t LevelTime = 0;
    /// `Id`s of the bots' `StickmanConfig` records; entry i belongs to the scene's i-th bot start position.
    std::optional<std::vector<std::string>> Bots;

    /// The JSON fields, in document order.
    static void Describe(Fields<LevelConfig>& fields);
};

/// The "Levels" document: every level record.
struct LevelsCollectionConfig {
    /// The level records, in document order; absent until a document fills it.
    std::optional<std::vector<LevelConfig>> Levels;

    /// The first record whose `Id` is `id` (exact case; an absent id finds the first absent
    /// `Id`), as held by the collection; null when there is none.
    const LevelConfig* GetById(std::optional<std::string_view> id) const noexcept;

    /// The JSON fields.
    static void Describe(Fields<LevelsCollectionConfig>& fields);
};

}  // namespace config
