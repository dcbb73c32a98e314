#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ClipPlayback.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace engine::anim {

/// A clip the UI player knows by name.
struct UiClipEntry {
    /// The name `Play` takes.
    std::string Name;
    /// The clip's resource name.
    std::string Clip;

    /// Scene-file fields: "Name", "Clip".
    static void Describe(FieldList<UiClipEntry>& fields);
};

/// Plays named clips on its object (a shop tile's highlight, a panel's entrance), one at a time:
/// `Play` starts one at once, `PlayQueued` after the ones playing or queued. A clip that does not
/// loop ends at its end; a looping one plays until stopped, or, when a clip is queued behind
/// it, to the end of its current pass. Clips move on in the player's per-frame step and fire
/// their events like an animator's. The clips listed in `Clips` are read at `Awake`.
class UiAnimationPlayer : public Component {
public:
    /// Clips read at `Awake`.
    std::vector<UiClipEntry> Clips;
    /// The name of the clip `Play()` without a name plays; empty for none.
    std::string DefaultClip;

    /// Scene-file fields: "Clips", "DefaultClip".
    static void Describe(FieldList<UiAnimationPlayer>& fields);

    /// Reads the clips listed in `Clips`.
    void Awake() override;
    /// Advances the clip playing and starts the next queued one when it ends.
    void Update() override;

    /// Reads the clip resource `clip` now and knows it as `name` (replacing one of that name).
    void AddClip(const std::string& name, const std::string& clip);
    /// Whether a clip of that name is known.
    bool HasClip(const std::string& name) const;

    /// Plays the clip `name` from its start at once, dropping the queue; an unknown name raises.
    void Play(const std::string& name);
    /// Plays the `DefaultClip` from its start at once, dropping the queue; raises when none is
    /// set or it is not known.
    void Play();
    /// Plays `name` after the clips playing and queued (at once when none plays).
    void PlayQueued(const std::string& name);
    /// Whether a clip plays.
    bool IsPlaying() const { return _playback.Clip() != nullptr; }
    /// The name of the clip playing; empty for none.
    const std::string& CurrentClipName() const { return _playingName; }
    /// How many clips wait behind the one playing.
    std::size_t QueuedCount() const { return _queue.size(); }
    /// Stops the clip playing (it keeps its last pose) and drops the queue.
    void Stop();

private:
    struct Named {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;
    };

    const Named& Find(const std::string& name) const;
    void Start(const Named& clip);

    std::vector<Named> _loaded;
    std::deque<std::string> _queue;
    std::string _playingName;
    ClipPlayback _playback;
    std::uint64_t _started = 0;  ///< counts starts and stops, so event handlers that switch are seen
};

}  // namespace engine::anim
