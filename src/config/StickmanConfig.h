#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/JsonFields.h"

namespace config {

/// Blinking animation variant of a runner after a respawn.
enum class BlinkingType : std::int32_t {
    Usual = 0,
    Transparent = 1,
};

/// Skin colour group of a runner; `Random` picks one per runner.
enum class StickmanColor : std::int32_t {
    Random = -1,
    Pink = 0,
    Blue = 1,
    Purple = 2,
    Orange = 3,
    Green = 4,
};

/// Mask variant inside a colour group; `Random` picks one, but only together with a random colour.
enum class StickmanMask : std::int32_t {
    Random = -1,
    Apple = 0,
    Bag = 1,
    Bird_one = 2,
    Bird_two = 3,
    Bunny = 4,
    Cone = 5,
    Gas_mask = 6,
    NoMask = 7,
    Vendetta = 8,
};

/// The member names of `BlinkingType`.
constexpr std::array<EnumMember<BlinkingType>, 2> EnumMembers(BlinkingType) {
    return {{{"Usual", BlinkingType::Usual}, {"Transparent", BlinkingType::Transparent}}};
}

/// The member names of `StickmanColor`.
constexpr std::array<EnumMember<StickmanColor>, 6> EnumMembers(StickmanColor) {
    return {{{"Random", StickmanColor::Random},
             {"Pink", StickmanColor::Pink},
             {"Blue", StickmanColor::Blue},
             {"Purple", StickmanColor::Purple},
             {"Orange", StickmanColor::Orange},
             {"Green", StickmanColor::Green}}};
}

/// The member names of `StickmanMask`.
constexpr std::array<EnumMember<StickmanMask>, 10> EnumMembers(StickmanMask) {
    return {{{"Random", StickmanMask::Random},
             {"Apple", StickmanMask::Apple},
             {"Bag", StickmanMask::Bag},
             {"Bird_one", StickmanMask::Bird_one},
             {"Bird_two", StickmanMask::Bird_two},
             {"Bunny", StickmanMask::Bunny},
             {"Cone", StickmanMask::Cone},
             {"Gas_mask", StickmanMask::Gas_mask},
             {"NoMask", StickmanMask::NoMask},
             {"Vendetta", StickmanMask::Vendetta}}};
}

/// Balance of one kind of runner (the player's or a bot's).
struct StickmanConfig {
    /// Key of the record; referenced by `LevelConfig.Player` and `LevelConfig.Bots`.
    std::optional<std::string> Id;
    /// Name of the runner's object template in the built-in resources.
    std::optional<std::string> Prefab;
    /// Largest distance the runner moves toward its target in one fixed physics step.
    float MoveSpeed = 0.0f;
    /// Turning factor; times the physics step length it is the interpolation factor toward the target heading.
    float RotationSpeed = 0.0f;
    /// Vertical velocity, in units per second, below which a fall starts.
    float VelocityToDetectFalling = 0.0f;
    /// Distance to the movement target at or below which the runner stops running.
    float VelocityToDetectBraking = 0.0f;
    /// Seconds from the start of a fall to the respawn.
    float RespawnDelayAfterFalling = 0.0f;
    /// Seconds of blinking after a respawn.
    float RespawnBlinkingDuration = 0.0f;
    /// Blinking animation variant.
    config::BlinkingType BlinkingType = config::BlinkingType::Usual;
    /// Starting health, and the value health is refilled to after a death.
    std::int32_t Health = 0;
    /// Skin colour group.
    StickmanColor Color = StickmanColor::Pink;
    /// Mask variant inside the colour group.
    StickmanMask Mask = StickmanMask::Apple;

    /// The JSON fields, in document order.
    static void Describe(Fields<StickmanConfig>& fields);
};

/// The "Stickmans" document: every runner record.
struct StickmansCollectionConfig {
    /// The runner records, in document order; absent until a document fills it.
    std::optional<std::vector<StickmanConfig>> Stickmans;

    /// The first record whose `Id` is `id` (exact case; an absent id finds the first absent
    /// `Id`), as held by the collection; null when there is none.
    const StickmanConfig* GetById(std::optional<std::string_view> id) const noexcept;

    /// The JSON fields.
    static void Describe(Fields<StickmansCollectionConfig>& fields);
};

}  // namespace config
