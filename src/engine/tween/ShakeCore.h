#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/TweenCore.h"

namespace engine {
class Transform;
}

namespace engine::tween::detail {

/// How a shake moves.
struct ShakeSettings {
    /// The largest offset along each axis; a zero axis does not move.
    Vector3 Strength{1.0f};
    /// Shakes per second.
    float Vibrato = 10.0f;
    /// How far, in degrees (0 to 180), each shake may turn away from the opposite of the last one.
    float Randomness = 90.0f;
    /// Rounds the position to whole numbers.
    bool Snapping = false;
    /// Shrinks the shakes towards the end.
    bool FadeOut = true;
};

/// Shakes a transform's local position around where it was at the start and returns it there.
/// The shake path is drawn from the engine's random source when the shake starts.
class ShakeCore final : public TweenCore {
public:
    ShakeCore(Transform& transform, float seconds, const ShakeSettings& settings);

private:
    void Begin() override;
    void Render(double seconds, int loop) override;

    Transform* _transform;
    ShakeSettings _settings;
    Vector3 _start{0.0f};
    /// Offsets from the start, visited in order at even time steps; the first and last are zero.
    std::vector<Vector3> _points;
};

}  // namespace engine::tween::detail
