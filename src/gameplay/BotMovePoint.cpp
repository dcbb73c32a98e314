/*
 * Holds the waypoint graph's choices: a random onward connection, or the nearest waypoint of a
 * list. It also teaches the field loader to resolve a platform reference, which makes a waypoint
 * unusable while that platform moves.
 */
#include "gameplay/BotMovePoint.h"

#include <glm/geometric.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "gameplay/IMovingPlatform.h"

namespace engine {

/// A platform of the same file: the id of a component that is an `IMovingPlatform`, or of an
/// object whose first such component is meant; `null` for none.
template <>
struct FieldCodec<gameplay::IMovingPlatform*> {
    static void Read(const Json& value, gameplay::IMovingPlatform*& out, LoadContext& context) {
        out = nullptr;
        const std::optional<std::string> id = detail::ReadId(value, "the id of a moving platform or its object");
        if (!id) return;
        // Resolution waits because the platform may be loaded after this waypoint. The callback
        // writes through a reference, so the field must stay at its address until then; returning
        // false reports a component that is no moving platform.
        context.DeferComponent(*id, "a moving platform", [&out](Component& component) {
            out = dynamic_cast<gameplay::IMovingPlatform*>(&component);
            return out != nullptr;
        });
    }
};

}  // namespace engine

namespace gameplay {

void BotMovePoint::Describe(engine::FieldList<BotMovePoint>& fields) {
    fields.Field("_connectedPoints", &BotMovePoint::_connectedPoints)
        .Field("_movingPlatform", &BotMovePoint::_movingPlatform)
        .Field("_isStaticPoint", &BotMovePoint::_isStaticPoint);
}

BotMovePoint* BotMovePoint::GetNextPoint(const BotMovePoint* previousPoint) const {
    const int count = static_cast<int>(_connectedPoints.size());
    if (count == 0) return nullptr;
    if (count == 1) return _connectedPoints.front();
    bool anyOther = false;
    // The redraw loop below ends only if some entry differs from the previous waypoint, so this is
    // established first.
    for (const BotMovePoint* point : _connectedPoints) anyOther = anyOther || point != previousPoint;
    if (!anyOther) return _connectedPoints.front();
    BotMovePoint* drawn = nullptr;
    do {
        // The upper bound is exclusive, keeping the index valid. With three distinct connections,
        // one of them the previous waypoint, a draw succeeds two times in three.
        drawn = _connectedPoints[static_cast<std::size_t>(engine::Random::Range(0, count))];
    } while (previousPoint != nullptr && drawn == previousPoint);
    return drawn;
}

bool BotMovePoint::IsAble() const { return _movingPlatform == nullptr || !_movingPlatform->IsMoving(); }

engine::Vector3 BotMovePoint::Position() const { return GetTransform().Position(); }

BotMovePoint* ClosestBotMovePoint(const std::vector<BotMovePoint*>& points, const engine::Vector3& position,
                                  const BotMovePoint* currentPoint, const BotMovePoint* previousPoint) {
    if (points.empty()) throw std::out_of_range("Index was out of range: the waypoint list is empty");
    BotMovePoint* result = points.front();
    for (BotMovePoint* point : points) {
        // Passing over an entry does not remove it as the starting candidate: if the first entry
        // is current at distance 1 and the only other lies at 3, the first is still returned.
        if (point == nullptr || point == currentPoint || point == previousPoint) continue;
        // The candidate is null only while a null first entry has not been replaced; testing it
        // first avoids reading its position.
        if (result == nullptr ||
            glm::distance(result->Position(), position) > glm::distance(point->Position(), position)) {
            result = point;
        }
    }
    return result;
}

}  // namespace gameplay
