#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

namespace gameplay {

class IMovingPlatform;

/// A waypoint of the level's bot graph, placed in the level scene: the waypoints a bot may go on
/// to from here, the platform the waypoint rides on (if any) and whether it is fixed in place.
class BotMovePoint : public engine::Component {
public:
    /// The scene-file fields: `_connectedPoints`, `_movingPlatform`, `_isStaticPoint`.
    static void Describe(engine::FieldList<BotMovePoint>& fields);

    /// The waypoint to go on to after arriving here from `previousPoint` (may be null): the only
    /// connection even if it leads back; none without connections; otherwise a uniformly random
    /// connection other than `previousPoint`. When every connection is `previousPoint` (the same
    /// neighbour listed more than once) that one is returned instead of drawing forever.
    BotMovePoint* GetNextPoint(const BotMovePoint* previousPoint) const;

    /// Whether a bot may head here now: there is no platform, or the platform is not moving.
    bool IsAble() const;

    /// False for waypoints that are not fixed in place (a bot leaving one picks the nearest
    /// waypoint instead of a connection).
    bool IsStaticPoint() const noexcept { return _isStaticPoint; }

    /// The waypoints reachable from this one.
    const std::vector<BotMovePoint*>& ConnectedPoints() const noexcept { return _connectedPoints; }

    /// The world position of the waypoint.
    engine::Vector3 Position() const;

private:
    std::vector<BotMovePoint*> _connectedPoints;
    IMovingPlatform* _movingPlatform = nullptr;
    bool _isStaticPoint = true;
};

/// The waypoint of `points` nearest to `position`, passing over `currentPoint` and
/// `previousPoint`: the first entry is the starting candidate (even when it is one of the two),
/// replaced only by a strictly nearer eligible entry, so ties keep the earlier entry. An empty
/// list raises `std::out_of_range`.
BotMovePoint* ClosestBotMovePoint(const std::vector<BotMovePoint*>& points, const engine::Vector3& position,
                                  const BotMovePoint* currentPoint, const BotMovePoint* previousPoint);

}  // namespace gameplay
