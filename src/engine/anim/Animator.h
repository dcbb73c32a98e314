#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/ClipPlayback.h"
#include "engine/anim/PoseFade.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace engine::anim {

/// Plays a controller's states on its object and the objects below it.
///
/// The controller (a text resource, see `AnimatorController`) and its clips are read at `Awake`;
/// a file that cannot be read is an error of that step and leaves the animator without states.
/// The animator moves on in its own per-frame step: it takes the first transition whose
/// conditions hold (at most one a frame, consuming the triggers it tested), advances the current
/// state's clip by the frame time times the state's speed and its speed parameter, fires the
/// events passed and sets the clip's curves (the pose first, then the events; a handler that
/// switches states ends that frame's events). A negative speed holds the clip. Parameters set
/// after the animator's step take effect on the next frame.
///
/// A transition with a fade duration, or `CrossFade`, blends into the state entered instead of
/// cutting to it (see `PoseFade`): for that many seconds of frame time the clips of both states
/// advance, each at its own state's speed, and the pose goes from the one left to the one
/// entered. Only the state entered fires events; those the clip left passes during the fade are
/// dropped. A switch during a fade starts from the blended pose of that moment (with a fade of
/// its own, or a cut).
class Animator : public Component {
public:
    /// The controller's resource name, read at `Awake`.
    std::string Controller;

    /// An animator without a controller name (scene files set it).
    Animator() = default;
    /// An animator of the controller resource `controller`.
    explicit Animator(std::string controller) : Controller(std::move(controller)) {}

    /// Scene-file fields: "Controller".
    static void Describe(FieldList<Animator>& fields);

    /// Reads the controller and its clips and enters the default state.
    void Awake() override;
    /// Takes a transition, advances the clip, fires its events and sets its curves.
    void Update() override;

    /// Whether the controller was read.
    bool HasController() const { return _controller != nullptr; }

    /// Parameter access; a name the controller does not have, or of another type, raises
    /// `util::ArgumentException` naming it.
    void SetBool(const std::string& name, bool value);
    /// The value of a Bool parameter.
    bool GetBool(const std::string& name) const;
    /// Sets a Float parameter.
    void SetFloat(const std::string& name, float value);
    /// The value of a Float parameter.
    float GetFloat(const std::string& name) const;
    /// Sets an Int parameter.
    void SetInteger(const std::string& name, int value);
    /// The value of an Int parameter.
    int GetInteger(const std::string& name) const;
    /// Sets a trigger; it stays set until a transition that tests it is taken.
    void SetTrigger(const std::string& name);
    /// Clears a trigger.
    void ResetTrigger(const std::string& name);
    /// Whether a trigger is set.
    bool IsTriggerSet(const std::string& name) const;

    /// The name of the state playing.
    const std::string& CurrentStateName() const;
    /// Whether the state playing is called `name`.
    bool IsInState(const std::string& name) const;
    /// The current state's time over its clip's duration (whole numbers count the passes of a
    /// looping clip); 0 for a state without a clip.
    float NormalizedTime() const;
    /// Switches to the state `name` and plays it from the start (an unknown name raises); a
    /// fade under way ends where it is.
    void Play(const std::string& name);
    /// Plays the state `name` from the start, blending into it from the current pose over
    /// `seconds` (0 or less: as `Play`; an unknown name raises).
    void CrossFade(const std::string& name, float seconds);
    /// Whether a fade between two states is under way.
    bool IsFading() const { return _fade.has_value(); }

private:
    std::size_t ParameterIndex(const std::string& name, ParameterType type) const;
    const AnimatorController& Loaded() const;
    bool Holds(const AnimatorTransition& transition) const;
    std::size_t StateIndex(const std::string& name) const;
    void Enter(std::size_t state, float fadeSeconds);
    float SpeedOf(std::size_t state) const;

    std::shared_ptr<const AnimatorController> _controller;
    std::vector<std::shared_ptr<const AnimationClip>> _clips;  ///< by state
    std::vector<float> _values;                                ///< by parameter
    std::size_t _state = 0;
    std::uint64_t _entered = 0;  ///< counts state entries, so event handlers that switch are seen
    ClipPlayback _playback;
    std::optional<PoseFade> _fade;  ///< a blend into the current state under way
    std::size_t _fadeFrom = 0;      ///< the state the fade left, whose speed its clip plays at
};

}  // namespace engine::anim
