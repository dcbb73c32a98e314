#include "gameplay/Autopilot.h"

#include <glm/geometric.hpp>
#include <limits>
#include <utility>

#include "engine/core/Transform.h"
#include "engine/ui/FloatingJoystick.h"
#include "gameplay/BotMovePoint.h"

namespace gameplay {

namespace {

constexpr float Unreachable = std::numeric_limits<float>::infinity();

/// The distance across the level plane (the height is left out, as the runners' movement does).
float PlaneDistance(const engine::Vector3& a, const engine::Vector3& b) {
    return glm::length(engine::Vector2(b.x - a.x, b.z - a.z));
}

}  // namespace

void Autopilot::Steer(engine::Transform* runner, engine::ui::FloatingJoystick* joystick,
                      std::vector<BotMovePoint*> points) {
    _runner = runner;
    _joystick = joystick;
    _points = std::move(points);
    std::erase(_points, nullptr);
    _currentPoint = nullptr;
    _previousPoint = nullptr;
    _steering = false;

    // The way left from each waypoint, relaxed along the connections until nothing shortens
    // (the graph is small; waypoints on platforms are measured where they are now).
    _remaining.clear();
    for (const BotMovePoint* point : _points) {
        _remaining[point] = point->ConnectedPoints().empty() ? 0.0f : Unreachable;
    }
    for (std::size_t pass = 0; pass < _points.size(); ++pass) {
        bool changed = false;
        for (const BotMovePoint* point : _points) {
            for (const BotMovePoint* next : point->ConnectedPoints()) {
                const auto found = _remaining.find(next);
                if (found == _remaining.end() || found->second == Unreachable) continue;
                const float through = found->second + PlaneDistance(point->Position(), next->Position());
                if (through < _remaining[point]) {
                    _remaining[point] = through;
                    changed = true;
                }
            }
        }
        if (!changed) break;
    }
}

float Autopilot::RemainingDistance(const BotMovePoint* point) const {
    const auto found = _remaining.find(point);
    return found == _remaining.end() ? Unreachable : found->second;
}

void Autopilot::HeadForNearest(const engine::Vector3& position) {
    _previousPoint = nullptr;
    _currentPoint = nullptr;
    float nearest = Unreachable;
    for (BotMovePoint* point : _points) {
        const float distance = PlaneDistance(position, point->Position());
        if (distance < nearest) {
            nearest = distance;
            _currentPoint = point;
        }
    }
}

BotMovePoint* Autopilot::NextPoint(const BotMovePoint* from) const {
    BotMovePoint* best = nullptr;
    float bestRemaining = Unreachable;
    for (BotMovePoint* next : from->ConnectedPoints()) {
        if (next == _previousPoint && from->ConnectedPoints().size() > 1) continue;
        const float remaining = RemainingDistance(next) + PlaneDistance(from->Position(), next->Position());
        if (!best || remaining < bestRemaining) {
            best = next;
            bestRemaining = remaining;
        }
    }
    return best;
}

void Autopilot::Update() {
    if (!_runner || !_joystick || _points.empty()) return;
    if (!_joystick->IsActiveAndEnabled()) {
        _steering = false;
        return;
    }
    const engine::Vector3 position = _runner->Position();
    if (!_steering || PlaneDistance(position, _lastPosition) > JumpDistance) HeadForNearest(position);
    _steering = true;
    _lastPosition = position;

    // Waypoints closer together than the arrival distance are passed in one frame (at most once each).
    for (std::size_t passed = 0; passed < _points.size() && _currentPoint &&
                                 PlaneDistance(position, _currentPoint->Position()) < ArrivalDistance;
         ++passed) {
        BotMovePoint* reached = _currentPoint;
        _currentPoint = NextPoint(reached);
        _previousPoint = reached;
    }
    if (!_currentPoint || !_currentPoint->IsAble()) {
        // Past the end of the graph, or waiting for a platform to stop: the stick at rest.
        _joystick->SetDirectValue(engine::Vector2(0.0f));
        return;
    }
    const engine::Vector3 target = _currentPoint->Position();
    const engine::Vector2 way(target.x - position.x, target.z - position.z);
    const float length = glm::length(way);
    _joystick->SetDirectValue(length > 0.0f ? way / length : engine::Vector2(0.0f));
}

}  // namespace gameplay
