#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/JsonFields.h"

namespace config {

/// Balance of one kind of track object (obstacle, puddle, heart, moving platform).
struct ObjectConfig {
    /// Key; a track object names its record by this id.
    std::optional<std::string> Id;
    /// Carried in the record; nothing reads it.
    std::optional<std::string> Prefab;
    /// Animation speed of obstacles and moving platforms.
    float Speed = 0.0f;
    /// Health an obstacle takes from a runner it hits.
    std::int32_t Damage = 0;
    /// Health a heart gives.
    std::int32_t Heal = 0;
    /// Speed multiplier of a runner inside a puddle.
    float SlowDownValue = 0.0f;
    /// Seconds over which the speed multiplier changes when a runner enters or leaves a puddle.
    float SlowingDownDuration = 0.0f;

    /// The JSON fields, in document order.
    static void Describe(Fields<ObjectConfig>& fields);
};

/// The "Objects" document: every track-object record.
struct ObjectsCollectionConfig {
    /// The track-object records, in document order; absent until a document fills it.
    std::optional<std::vector<ObjectConfig>> Objects;

    /// The first record whose `Id` is `id` (exact case; an absent id finds the first absent
    /// `Id`), as held by the collection; null when there is none.
    const ObjectConfig* GetById(std::optional<std::string_view> id) const noexcept;

    /// The JSON fields.
    static void Describe(Fields<ObjectsCollectionConfig>& fields);
};

}  // namespace config
