/*
 * Plays named clips on the component's own transform, one at a time, with a queue of names waiting
 * behind the current one. Play, PlayQueued and the queue step in Update all begin a clip through
 * Start, which replaces the playback; Stop replaces it with an empty one, which is how IsPlaying
 * turns false. Each pass in Update advances the clip, poses the transform and then sends the
 * events that were passed. Because an event handler can call back into the player, Update compares
 * _started before and after to notice a switch.
 */
#include "engine/anim/UiAnimationPlayer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "util/Errors.h"

namespace engine::anim {

void UiAnimationPlayer::Awake() {
    for (const UiClipEntry& entry : Clips) AddClip(entry.Name, entry.Clip);
}

void UiAnimationPlayer::AddClip(const std::string& name, const std::string& clip) {
    if (name.empty()) throw util::ArgumentException("a UI clip needs a name", "name");
    // Loading comes before the list is touched, so if it throws, an earlier clip of that name
    // stays in place.
    Named loaded{name, AnimationClip::Load(clip)};
    const auto known = std::find_if(_loaded.begin(), _loaded.end(), [&](const Named& n) { return n.name == name; });
    if (known != _loaded.end()) {
        *known = std::move(loaded);
    } else {
        _loaded.push_back(std::move(loaded));
    }
}

bool UiAnimationPlayer::HasClip(const std::string& name) const {
    return std::any_of(_loaded.begin(), _loaded.end(), [&](const Named& n) { return n.name == name; });
}

const UiAnimationPlayer::Named& UiAnimationPlayer::Find(const std::string& name) const {
    for (const Named& named : _loaded) {
        if (named.name == name) return named;
    }
    throw util::ArgumentException("the UI animation player on '" + Owner().GetTransform().Path() + "' has no clip '" +
                                      name + "'",
                                  "name");
}

void UiAnimationPlayer::Start(const Named& clip) {
    ++_started;
    _playingName = clip.name;
    _playback = ClipPlayback(clip.clip);
    // With clips still waiting, this one may run only to the end of its pass; a looping clip would
    // otherwise hold up the queue forever.
    if (!_queue.empty()) _playback.FinishPass();
}

void UiAnimationPlayer::Play(const std::string& name) {
    // The lookup comes first, so an unknown name throws while the current clip and the queue are
    // still untouched.
    const Named& clip = Find(name);
    _queue.clear();
    Start(clip);
}

void UiAnimationPlayer::Play() {
    if (DefaultClip.empty()) {
        throw util::InvalidOperationException("the UI animation player on '" + Owner().GetTransform().Path() +
                                              "' has no default clip");
    }
    Play(DefaultClip);
}

void UiAnimationPlayer::PlayQueued(const std::string& name) {
    const Named& clip = Find(name);
    if (!IsPlaying()) {
        Start(clip);
        return;
    }
    // Only the name is kept; it is looked up again when its turn comes, so a clip replaced by
    // AddClip meanwhile plays in its new form.
    _queue.push_back(name);
    _playback.FinishPass();
}

void UiAnimationPlayer::Stop() {
    ++_started;
    _queue.clear();
    _playingName.clear();
    _playback = ClipPlayback();
}

void UiAnimationPlayer::Update() {
    Engine* engine = Engine::Current();
    float seconds = engine ? engine->DeltaTime() : 0.0f;
    // A frame may finish a clip and go on into the next one with the time left over.
    while (IsPlaying()) {
        // This copy keeps the clip alive while its events are sent, even if a handler replaces the
        // playback.
        const std::shared_ptr<const AnimationClip> clip = _playback.Clip();
        std::vector<const AnimationEvent*> passed;
        seconds = _playback.Advance(seconds, passed);
        _playback.Apply(GetTransform());
        // The pose is set first; a handler that starts, queues past or stops a clip ends this
        // clip's events.
        const std::uint64_t started = _started;
        for (const AnimationEvent* event : passed) {
            SendAnimationEvent(Owner(), *event, *clip);
            if (_started != started) break;
        }
        // Going round again tests IsPlaying afresh: after Stop the loop ends, after Play the new
        // clip gets the remaining time.
        if (_started != started) continue;
        if (!_playback.Finished()) break;
        if (_queue.empty()) {
            Stop();
            break;
        }
        // Copied, because pop_front destroys the string in the queue.
        const std::string next = _queue.front();
        _queue.pop_front();
        Start(Find(next));
    }
}

void UiClipEntry::Describe(FieldList<UiClipEntry>& fields) {
    fields.Field("Name", &UiClipEntry::Name).Field("Clip", &UiClipEntry::Clip);
}

void UiAnimationPlayer::Describe(FieldList<UiAnimationPlayer>& fields) {
    fields.Field("Clips", &UiAnimationPlayer::Clips).Field("DefaultClip", &UiAnimationPlayer::DefaultClip);
}

}  // namespace engine::anim
