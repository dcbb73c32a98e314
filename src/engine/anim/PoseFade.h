#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipPlayback.h"

namespace engine::anim {

/// A cross-fade under way from one pose into the pose of a clip being entered.
///
/// The pose left is either the playback of the state left, which goes on advancing during the
/// fade, or, when a fade is interrupted by another, the blended pose the objects hold at that
/// moment, kept as it is. Each channel of either side is blended by the fade's weight (the share
/// of the fade played, 0 to 1): positions, scales, named floats, vectors and colours lerped,
/// rotations slerped the shortest way round, the enabled flag taken from the side that weighs
/// more. A channel only one side drives blends with the value it had when the fade started, so
/// nothing jumps at either end.
class PoseFade {
public:
    /// Starts a fade of `seconds` (above zero) from `left` into `entered`; the values of the
    /// channels are read from the objects below `root`.
    static PoseFade From(Transform& root, ClipPlayback left, std::shared_ptr<const AnimationClip> entered,
                         float seconds);

    /// Starts a fade of `seconds` (above zero) from the pose `interrupted` has set on the
    /// objects below `root` into `entered`.
    static PoseFade Interrupting(Transform& root, const PoseFade& interrupted,
                                 std::shared_ptr<const AnimationClip> entered, float seconds);

    /// The playback of the state left (no clip when fading from a held pose); the owner advances it.
    ClipPlayback& Left() { return _left; }

    /// Moves the fade on by `seconds` of real play (negative counts as 0).
    void Advance(float seconds);
    /// The share of the fade played so far, 0 to 1.
    float Weight() const;
    /// Whether the fade reached its end.
    bool Done() const { return _elapsed >= _seconds; }

    /// Sets the blended pose on the objects below `root`: the pose left, and `entered` (the
    /// playback of the clip entered) by `Weight`.
    void Apply(Transform& root, const ClipPlayback& entered) const;

private:
    /// One channel of either side, with the curves that drive it and its value at the start.
    struct Blend {
        AnimationChannel Channel;
        const AnimationCurve* Left = nullptr;     ///< into `_left`'s clip; null when it lacks the channel
        const AnimationCurve* Entered = nullptr;  ///< into `_entered`; null when it lacks the channel
        std::optional<Vector4> Start;             ///< the value on the objects when the fade started
    };

    PoseFade(std::shared_ptr<const AnimationClip> entered, float seconds);
    Blend& Add(const AnimationChannel& channel);
    void AddEntered();
    void ReadStart(Transform& root);

    ClipPlayback _left;
    std::shared_ptr<const AnimationClip> _entered;
    std::vector<Blend> _blends;
    float _seconds = 1.0f;
    float _elapsed = 0.0f;
};

}  // namespace engine::anim
