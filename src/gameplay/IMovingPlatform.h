#pragma once

namespace gameplay {

/// What a waypoint needs to know of the platform it rides on: whether the platform moves now.
/// A bot does not head for a waypoint whose platform is moving.
class IMovingPlatform {
public:
    virtual ~IMovingPlatform() = default;

    /// Whether the platform is moving at the moment.
    virtual bool IsMoving() const = 0;
};

}  // namespace gameplay
