/*
 * Moves a transform along a zigzag of random offsets. Begin reads the start position and draws the
 * whole path once; Render only interpolates between neighbouring points, so later loops repeat the
 * same path. Begin must run before Render, which needs at least two points.
 */
#include "engine/tween/ShakeCore.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"

namespace engine::tween::detail {

namespace {

Vector3 RandomVector() { return {Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)}; }

/// `direction` limited to the axes that `mask` keeps and made unit length; `fallback` when nothing is left.
Vector3 Masked(const Vector3& direction, const Vector3& mask, const Vector3& fallback) {
    const Vector3 kept = direction * mask;
    const float length = glm::length(kept);
    // The threshold avoids dividing by a length near zero.
    return length > 1e-4f ? kept / length : fallback;
}

}  // namespace

ShakeCore::ShakeCore(Transform& transform, float seconds, const ShakeSettings& settings)
    : TweenCore(seconds, Ease::Linear), _transform(&transform), _settings(settings) {
    // Begin treats only strengths above zero as moving axes, so a negative strength must lose its
    // sign here.
    _settings.Strength = glm::abs(_settings.Strength);
    _settings.Randomness = std::clamp(_settings.Randomness, 0.0f, 180.0f);
}

void ShakeCore::Begin() {
    _start = _transform->LocalPosition();
    const Vector3 mask(_settings.Strength.x > 0.0f, _settings.Strength.y > 0.0f, _settings.Strength.z > 0.0f);
    // At least one shake is drawn even when the duration is short. A Vibrato of 10 over 0.5
    // seconds gives 5 shakes, so 7 points with the two zero ends.
    const int shakes = std::max(1, static_cast<int>(std::lround(_settings.Vibrato * LoopSeconds)));
    _points.assign(1, Vector3(0.0f));
    Vector3 axisFallback = mask.x > 0 ? Vector3(1, 0, 0) : (mask.y > 0 ? Vector3(0, 1, 0) : Vector3(0, 0, 1));
    Vector3 direction = Masked(RandomVector(), mask, axisFallback);
    for (int i = 0; i < shakes; ++i) {
        if (i > 0) {
            // Roughly back the other way, turned by up to `randomness` degrees about a random axis.
            const Vector3 opposite = -direction;
            // The cross product gives an axis at right angles to the direction. It vanishes when
            // the two vectors are parallel, so z is tried next, then x for a direction that itself
            // lies along z.
            Vector3 axis = glm::cross(opposite, RandomVector());
            if (glm::length(axis) < 1e-4f) axis = glm::cross(opposite, Vector3(0, 0, 1));
            if (glm::length(axis) < 1e-4f) axis = Vector3(1, 0, 0);
            const float angle = glm::radians(Random::Range(-_settings.Randomness, _settings.Randomness));
            direction = Masked(glm::angleAxis(angle, glm::normalize(axis)) * opposite, mask, opposite);
        }
        // With 5 shakes the sizes run 1, 0.8, 0.6, 0.4, 0.2; the zero point added after the loop
        // ends the path.
        const float size = _settings.FadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(shakes) : 1.0f;
        _points.push_back(direction * _settings.Strength * size);
    }
    _points.emplace_back(0.0f);
}

void ShakeCore::Render(double seconds, int) {
    const float t = Progress(seconds);
    const auto segments = static_cast<float>(_points.size() - 1);
    const float along = t * segments;
    // At t = 1 with 7 points, along is 6 but the last segment starts at index 5. The limit keeps
    // index + 1 inside the list and makes within 1, which lands on the final zero offset.
    const auto index = std::min(static_cast<std::size_t>(along), _points.size() - 2);
    const float within = along - static_cast<float>(index);
    Vector3 position = _start + (1.0f - within) * _points[index] + within * _points[index + 1];
    if (_settings.Snapping) position = glm::round(position);
    _transform->SetLocalPosition(position);
}

}  // namespace engine::tween::detail
