/*
 * Blends the pose being left into the pose of the clip entered, channel by channel. `From` and
 * `Interrupting` build one `Blend` per channel that either side uses, then read the starting
 * values from the objects. From then on `Advance` moves only the fade's own clock, while the two
 * playbacks are advanced by their owner. `Apply` evaluates both sides at their present times and
 * writes the mix.
 */
#include "engine/anim/PoseFade.h"

#include <algorithm>

#include <glm/ext/quaternion_common.hpp>
#include <glm/ext/quaternion_geometric.hpp>

namespace engine::anim {
namespace {

Vector4 Mix(CurveProperty property, const Vector4& from, const Vector4& to, float weight) {
    switch (property) {
        case CurveProperty::LocalRotation: {
            // The curve value holds x, y, z, w, but the quaternion constructor takes w first.
            const Quaternion a(from.w, from.x, from.y, from.z);
            const Quaternion b(to.w, to.x, to.y, to.z);
            const Quaternion turned = glm::normalize(glm::slerp(a, b, weight));  // slerp takes the shorter way
            return Vector4(turned.x, turned.y, turned.z, turned.w);
        }
        case CurveProperty::Enabled:
            // A flag has no value in between, so it switches at half the fade.
            return weight < 0.5f ? from : to;
        case CurveProperty::LocalPosition:
        case CurveProperty::LocalScale:
        case CurveProperty::Named:
            break;
    }
    return glm::mix(from, to, weight);
}

}  // namespace

PoseFade::PoseFade(std::shared_ptr<const AnimationClip> entered, float seconds)
    : _entered(std::move(entered)), _seconds(seconds) {}

PoseFade PoseFade::From(Transform& root, ClipPlayback left, std::shared_ptr<const AnimationClip> entered,
                        float seconds) {
    PoseFade fade(std::move(entered), seconds);
    fade._left = std::move(left);
    // The curve pointers lead into the clip, not into the fade, so they stay valid when the fade
    // is moved; `_left` shares ownership of that clip.
    if (const std::shared_ptr<const AnimationClip>& clip = fade._left.Clip()) {
        // A later curve of the same channel wins, as when the clip is applied alone.
        for (const AnimationCurve& curve : clip->Curves) fade.Add(curve).Left = &curve;
    }
    fade.AddEntered();
    // Must follow both rounds of adding, or channels added later would have no starting value.
    fade.ReadStart(root);
    return fade;
}

PoseFade PoseFade::Interrupting(Transform& root, const PoseFade& interrupted,
                                std::shared_ptr<const AnimationClip> entered, float seconds) {
    PoseFade fade(std::move(entered), seconds);
    // Only the channels are carried over, without curves, so `Apply` holds their starting values
    // as the pose left. Dropping them would make channels the new clip lacks stop in mid-blend.
    for (const Blend& blend : interrupted._blends) fade.Add(blend.Channel);
    fade.AddEntered();
    fade.ReadStart(root);  // the blended pose the interrupted fade set last
    return fade;
}

// Finds or creates the one blend of a channel. The reference lasts only until the next `Add`,
// which may move the vector's storage.
PoseFade::Blend& PoseFade::Add(const AnimationChannel& channel) {
    const auto found =
        std::find_if(_blends.begin(), _blends.end(), [&](const Blend& blend) { return blend.Channel == channel; });
    if (found != _blends.end()) return *found;
    _blends.push_back({channel, nullptr, nullptr, std::nullopt});
    return _blends.back();
}

void PoseFade::AddEntered() {
    if (!_entered) return;
    for (const AnimationCurve& curve : _entered->Curves) Add(curve).Entered = &curve;
}

void PoseFade::ReadStart(Transform& root) {
    for (Blend& blend : _blends) blend.Start = blend.Channel.Read(root);
}

// Capping at `_seconds` makes the elapsed time land exactly on the end, where `Done` turns true.
void PoseFade::Advance(float seconds) { _elapsed = std::min(_seconds, _elapsed + std::max(0.0f, seconds)); }

float PoseFade::Weight() const { return _seconds > 0.0f ? std::clamp(_elapsed / _seconds, 0.0f, 1.0f) : 1.0f; }

void PoseFade::Apply(Transform& root, const ClipPlayback& entered) const {
    const float weight = Weight();
    const float leftTime = _left.ClipTime();
    const float enteredTime = entered.ClipTime();
    for (const Blend& blend : _blends) {
        // A channel without a curve on this side uses its starting value. If only the clip left
        // moves x, and x started at 2, the fade leads back to 2.
        std::optional<Vector4> from = blend.Left ? std::optional(blend.Left->Evaluate(leftTime)) : blend.Start;
        std::optional<Vector4> to = blend.Entered ? std::optional(blend.Entered->Evaluate(enteredTime)) : blend.Start;
        if (!from && !to) continue;  // the object or property was absent at the start and is driven by neither
        // With no starting value, both ends take the driven side's value, so it is written without
        // blending.
        if (!from) from = to;
        if (!to) to = from;
        blend.Channel.Write(root, Mix(blend.Channel.Property, *from, *to, weight));
    }
}

}  // namespace engine::anim
