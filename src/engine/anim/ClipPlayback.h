#pragma once

#include <memory>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {
class GameObject;
}

namespace engine::anim {

/// The playback of one clip: the time played so far and the events passed on the way.
///
/// Time runs on an unwrapped axis from 0 (a looping clip at 2.5 passes of 1 s is at 2.5 s). An
/// event fires once for each time playback passes it: an advance from `a` to `b` fires the
/// events in (a, b], and the first advance after a restart also fires those at exactly 0.
class ClipPlayback {
public:
    /// A playback of no clip.
    ClipPlayback() = default;
    /// Plays `clip` from its start.
    explicit ClipPlayback(std::shared_ptr<const AnimationClip> clip) : _clip(std::move(clip)) {}

    /// The clip played; null for none.
    const std::shared_ptr<const AnimationClip>& Clip() const { return _clip; }

    /// Back to the start: the next advance fires the events at 0 again.
    void Restart();

    /// Makes a looping clip end at the end of the pass it is in (a queued clip waits for it).
    void FinishPass();

    /// Moves playback on by `seconds` (negative counts as 0) and lists in `passed` the events
    /// passed, in order (pointing into the clip); returns the seconds left over past the end of a
    /// clip that finished.
    float Advance(float seconds, std::vector<const AnimationEvent*>& passed);

    /// Seconds played on the unwrapped axis.
    double Time() const { return _time; }
    /// The time within the clip, in [0, duration].
    float ClipTime() const;
    /// Time over duration: whole numbers count the passes of a looping clip; 1 at the end of
    /// a clip that does not loop.
    float NormalizedTime() const;
    /// Whether a clip that does not loop (or a finishing pass) reached its end.
    bool Finished() const;

    /// Sets the clip's curves at the current time on the objects below `root`.
    void Apply(Transform& root) const;

private:
    double End() const;

    std::shared_ptr<const AnimationClip> _clip;
    double _time = 0.0;
    double _finishAt = -1.0;  ///< where a finishing pass of a looping clip ends
    bool _fresh = true;       ///< no advance since the start
};

/// Hands an event to every `AnimationEventReceiver` on `object`; one that none handles is a
/// console warning naming the event, the object and the clip.
void SendAnimationEvent(GameObject& object, const AnimationEvent& event, const AnimationClip& clip);

}  // namespace engine::anim
