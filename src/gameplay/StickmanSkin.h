#pragma once

#include <cstddef>

#include "config/StickmanConfig.h"

namespace gameplay {

/// Skin colour group of a runner, in the order of the runner template's groups.
using StickmanColor = config::StickmanColor;
/// Mask variant inside a colour group, in the order of the group's children.
using StickmanMask = config::StickmanMask;

/// The colour group and the mask child a runner shows.
struct SkinChoice {
    /// Index of the colour group.
    std::size_t Group = 0;
    /// Index of the mask child inside the group.
    std::size_t Mask = 0;
    friend bool operator==(const SkinChoice&, const SkinChoice&) = default;
};

/// Chooses a runner's look from its configuration, drawing from the engine's random source:
/// a `Random` colour draws a group from [0, `groupCount`), else the colour's value is the group;
/// with both colour and mask `Random` the mask child is drawn from [0, `childCount(group)`);
/// otherwise a negative mask (a `Random` one with a fixed colour) or one not below the group's
/// child count gives `NoMask`, and any other mask is its own value. `groupCount` must be
/// positive for a `Random` colour.
template <class ChildCount>
SkinChoice ChooseSkin(StickmanColor color, StickmanMask mask, std::size_t groupCount, ChildCount&& childCount);

/// The draw of one index in [0, `count`), from the engine's random source.
std::size_t DrawIndex(std::size_t count);

template <class ChildCount>
SkinChoice ChooseSkin(StickmanColor color, StickmanMask mask, std::size_t groupCount, ChildCount&& childCount) {
    SkinChoice choice;
    choice.Group = color == StickmanColor::Random ? DrawIndex(groupCount) : static_cast<std::size_t>(color);
    const std::size_t children = childCount(choice.Group);
    const int maskValue = static_cast<int>(mask);
    if (color == StickmanColor::Random && mask == StickmanMask::Random) {
        choice.Mask = DrawIndex(children);
    } else if (maskValue < 0 || static_cast<std::size_t>(maskValue) >= children) {
        choice.Mask = static_cast<std::size_t>(StickmanMask::NoMask);
    } else {
        choice.Mask = static_cast<std::size_t>(maskValue);
    }
    return choice;
}

}  // namespace gameplay
