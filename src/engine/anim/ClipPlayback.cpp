/*
 * Moves one clip's time along an axis that does not wrap and collects the events passed on the
 * way. `Advance` changes the time, `End` sets where it stops, and the pose queries derive from
 * both. `FinishPass` gives a looping clip an end, which `Restart` takes away again.
 */
#include "engine/anim/ClipPlayback.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/anim/AnimationEventReceiver.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/GameObject.h"

namespace engine::anim {

void ClipPlayback::Restart() {
    _time = 0.0;
    _finishAt = -1.0;
    _fresh = true;
}

void ClipPlayback::FinishPass() {
    // An end already set is kept, so repeated calls cannot push it back.
    if (!_clip || !_clip->Loop || _finishAt >= 0.0) return;
    const double duration = _clip->Duration;
    // With a 1 s clip, time 2.5 ends at 3; time 0 still plays one whole pass because of the lower
    // bound of 1.
    _finishAt = std::max(1.0, std::ceil(_time / duration)) * duration;
}

double ClipPlayback::End() const {
    if (!_clip) return 0.0;
    if (!_clip->Loop) return _clip->Duration;
    return _finishAt;  // negative: no end
}

float ClipPlayback::Advance(float seconds, std::vector<const AnimationEvent*>& passed) {
    passed.clear();
    if (!_clip) return 0.0f;
    const double from = _time;
    double to = from + std::max(0.0, static_cast<double>(seconds));
    float leftOver = 0.0f;
    const double end = End();
    if (end >= 0.0 && to > end) {
        // A 1 s clip at 0.9 advanced by 0.25 stops at 1 and returns 0.15. Once finished, each
        // further step is returned whole.
        leftOver = static_cast<float>(to - end);
        to = end;
    }
    const bool includeFrom = _fresh;
    // Even an advance of 0 seconds uses this up, firing the events at 0.
    _fresh = false;
    _time = to;
    const auto inRange = [&](double at) { return (at > from || (includeFrom && at >= from)) && at <= to; };
    if (!_clip->Loop) {
        for (const AnimationEvent& event : _clip->Events) {
            if (inRange(event.Time)) passed.push_back(&event);
        }
        return leftOver;
    }
    // Occurrences of a looping clip's events sit at time + k * duration; walk the passes in order.
    const double duration = _clip->Duration;
    const auto firstPass = static_cast<long long>(std::floor(from / duration));
    const auto lastPass = static_cast<long long>(std::floor(to / duration));
    // Starting a pass early repeats nothing, since `inRange` still decides. With a 1 s clip, going
    // from 0.9 to 2.3 fires an event at 0.25 twice, at 1.25 and 2.25.
    for (long long pass = std::max(0LL, firstPass - 1); pass <= lastPass; ++pass) {
        for (const AnimationEvent& event : _clip->Events) {
            if (inRange(event.Time + static_cast<double>(pass) * duration)) passed.push_back(&event);
        }
    }
    return leftOver;
}

float ClipPlayback::ClipTime() const {
    if (!_clip) return 0.0f;
    const double duration = _clip->Duration;
    if (!_clip->Loop) return static_cast<float>(std::min(_time, duration));
    // Without this, `fmod` would give 0 at the end of the pass and show the first pose.
    if (Finished()) return _clip->Duration;  // a finished pass rests on its last pose
    return static_cast<float>(std::fmod(_time, duration));
}

float ClipPlayback::NormalizedTime() const {
    if (!_clip) return 0.0f;
    return static_cast<float>(_time / _clip->Duration);
}

bool ClipPlayback::Finished() const {
    const double end = End();
    return _clip && end >= 0.0 && _time >= end;
}

void ClipPlayback::Apply(Transform& root) const {
    if (_clip) _clip->Apply(root, ClipTime());
}

void SendAnimationEvent(GameObject& object, const AnimationEvent& event, const AnimationClip& clip) {
    // Gathered first, so a handler that changes the object's components does not disturb the walk
    // over them.
    std::vector<AnimationEventReceiver*> receivers;
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed()) continue;
        if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(component.get())) receivers.push_back(receiver);
    }
    bool handled = false;
    // The call stands left of `||` so that every receiver gets the event, even after one has
    // handled it.
    for (AnimationEventReceiver* receiver : receivers) handled = receiver->OnAnimationEvent(event.Method) || handled;
    if (!handled) {
        ConsoleLog::Warning("animation event '" + event.Method + "' of clip '" + clip.Name + "' on '" +
                            object.GetTransform().Path() + "' has no receiver");
    }
}

}  // namespace engine::anim
