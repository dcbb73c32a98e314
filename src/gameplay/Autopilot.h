#pragma once

#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}
namespace engine::ui {
class FloatingJoystick;
}

namespace gameplay {

class BotMovePoint;

/// Steers a runner through its on-screen joystick only, never touching the body: each frame the
/// joystick gets a direct value pointing from the runner to its next waypoint of the bots' graph.
/// Whenever the joystick is switched on (the race releases the runner, a respawn) or the runner
/// jumps (a respawn at the start), it heads for the nearest waypoint; on arrival it takes the
/// connection with the shortest way left to a waypoint without connections (the end of the
/// track), passing over the waypoint it came from when there is a choice. A waypoint on a moving
/// platform is waited for with the stick at rest while the platform moves.
class Autopilot : public engine::Component {
public:
    /// The runner has arrived at its waypoint once it is nearer to it than this, across the level
    /// plane.
    static constexpr float ArrivalDistance = 0.3f;
    /// A runner that moves farther than this in one frame has been put back (a respawn).
    static constexpr float JumpDistance = 3.0f;

    /// Starts steering `joystick` for the runner at `runner` along `points`; any may be null or
    /// empty, and then nothing is steered.
    void Steer(engine::Transform* runner, engine::ui::FloatingJoystick* joystick, std::vector<BotMovePoint*> points);

    /// Picks the waypoint and sets the joystick's direct value.
    void Update() override;

    /// The waypoint headed for; null while the joystick is off or past the end of the graph.
    BotMovePoint* CurrentPoint() const noexcept { return _currentPoint; }

    /// The length of the shortest way from `point` to a waypoint without connections along the
    /// connections (infinite when none is reachable); points outside the graph count as unreachable.
    float RemainingDistance(const BotMovePoint* point) const;

private:
    void HeadForNearest(const engine::Vector3& position);
    BotMovePoint* NextPoint(const BotMovePoint* from) const;

    engine::Transform* _runner = nullptr;
    engine::ui::FloatingJoystick* _joystick = nullptr;
    std::vector<BotMovePoint*> _points;
    std::unordered_map<const BotMovePoint*, float> _remaining;
    BotMovePoint* _currentPoint = nullptr;
    BotMovePoint* _previousPoint = nullptr;
    engine::Vector3 _lastPosition{0.0f};
    bool _steering = false;  ///< the joystick was on in the last frame
};

}  // namespace gameplay
