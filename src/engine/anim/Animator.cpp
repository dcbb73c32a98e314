/*
 * Drives an animation state machine in which the controller's state indices also index `_clips`
 * and its parameter indices also index `_values`. `Awake` fills both tables and enters the default
 * state. `Update` then picks a transition, advances playback, writes the pose and sends events, in
 * that order. Automatic transitions, `Play` and `CrossFade` all switch state through `Enter`,
 * which restarts the playback and counts the entry. The parameter accessors look names up through
 * `Loaded`, so they raise until a controller has been read.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "util/Errors.h"

namespace engine::anim {

// The old controller is dropped first and the new one is stored only after every clip has loaded,
// so an exception on the way leaves `_controller` null and `Update` does nothing.
void Animator::Awake() {
    _controller.reset();
    auto controller = AnimatorController::Load(Controller);
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    for (const AnimatorState& state : controller->States) {
        // A state without a clip still gets a null entry, which keeps `_clips` in step with
        // `States`.
        clips.push_back(state.Clip.empty() ? nullptr : AnimationClip::Load(state.Clip));
    }
    _values.clear();
    for (const AnimatorParameter& parameter : controller->Parameters) _values.push_back(parameter.Default);
    _clips = std::move(clips);
    _controller = std::move(controller);
    // The lookup can be dereferenced because parsing has checked that the default state exists. A
    // duration of 0 also drops a fade left over from an earlier `Awake`.
    Enter(*_controller->FindState(_controller->DefaultState), 0.0f);
}

void Animator::Update() {
    if (!_controller) return;
    // List order is priority, since the loop stops at the first transition that holds. Exit times
    // are compared with the playback time the last frame reached, because the clip advances
    // further down.
    for (const AnimatorTransition& transition : _controller->Transitions) {
        if (!Holds(transition)) continue;
        for (const TransitionCondition& condition : transition.Conditions) {
            if (condition.Mode == ConditionMode::Trigger) {
                // Triggers tested by transitions that were not taken keep their value for later
                // frames.
                _values[ParameterIndex(condition.Parameter, ParameterType::Trigger)] = 0.0f;
            }
        }
        Enter(*_controller->FindState(transition.To), transition.FadeDuration);
        break;
    }
    Engine* engine = Engine::Current();
    // Without a current engine the step is 0: transitions are still taken and the pose is still
    // set, but no time passes.
    const float delta = engine ? engine->DeltaTime() : 0.0f;
    // Held locally because a handler may replace `_playback`, while the events collected below
    // must still be sent with the clip they came from.
    const std::shared_ptr<const AnimationClip> clip = _playback.Clip();
    std::vector<const AnimationEvent*> passed;
    _playback.Advance(delta * SpeedOf(_state), passed);
    if (_fade) {
        std::vector<const AnimationEvent*> dropped;  // only the state entered fires events
        _fade->Left().Advance(delta * SpeedOf(_fadeFrom), dropped);
        _fade->Advance(delta);
        _fade->Apply(GetTransform(), _playback);
        if (_fade->Done()) _fade.reset();
    } else {
        _playback.Apply(GetTransform());
    }
    // The pose is set first; a handler that switches states ends this frame's events.
    const std::uint64_t entered = _entered;
    // Comparing the entry count rather than `_state` also catches a handler that restarts the same
    // state: `Play` on the current state leaves the index alone but raises the count, say from 5
    // to 6.
    for (const AnimationEvent* event : passed) {
        SendAnimationEvent(Owner(), *event, *clip);
        if (_entered != entered) break;
    }
}

bool Animator::Holds(const AnimatorTransition& transition) const {
    const std::string& current = _controller->States[_state].Name;
    // An empty `From` matches every state except the target itself, so a wildcard transition does
    // not restart its own state each frame. A named `From` may equal `To`, which restarts that
    // state.
    if (transition.From.empty() ? transition.To == current : transition.From != current) return false;
    if (transition.ExitTime && NormalizedTime() < *transition.ExitTime) return false;
    for (const TransitionCondition& condition : transition.Conditions) {
        // Parsing has checked each condition's parameter, so the pointer is not null and its
        // distance from the start of `Parameters` is the index into `_values`.
        const float value = _values[_controller->FindParameter(condition.Parameter) - _controller->Parameters.data()];
        bool holds = false;
        switch (condition.Mode) {
            case ConditionMode::True:
            case ConditionMode::Trigger:
                holds = value != 0.0f;
                break;
            case ConditionMode::False:
                holds = value == 0.0f;
                break;
            case ConditionMode::Greater:
                holds = value > condition.Threshold;
                break;
            case ConditionMode::Less:
                holds = value < condition.Threshold;
                break;
            case ConditionMode::Equals:
                holds = value == condition.Threshold;
                break;
            case ConditionMode::NotEquals:
                holds = value != condition.Threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

void Animator::Enter(std::size_t state, float fadeSeconds) {
    // Written as a negation so that NaN, like 0 and negative durations, gives a cut.
    if (!(fadeSeconds > 0.0f)) {
        _fade.reset();
    } else if (_fade) {
        _fade = PoseFade::Interrupting(GetTransform(), *_fade, _clips[state], fadeSeconds);
    } else {
        // The old playback is moved into the fade, and `_fadeFrom` must be saved before `_state`
        // changes below. The moved-from `_playback` is replaced at the end of this method.
        _fade = PoseFade::From(GetTransform(), std::move(_playback), _clips[state], fadeSeconds);
        _fadeFrom = _state;
    }
    _state = state;
    ++_entered;
    _playback = ClipPlayback(_clips[state]);
}

float Animator::SpeedOf(std::size_t index) const {
    const AnimatorState& state = _controller->States[index];
    float speed = state.Speed;
    // The two speeds multiply: a state speed of 1.5 with a parameter at 2 gives 3, so a frame of
    // 0.02 seconds moves the clip by 0.06.
    if (!state.SpeedParameter.empty()) speed *= _values[ParameterIndex(state.SpeedParameter, ParameterType::Float)];
    return speed;
}

const AnimatorController& Animator::Loaded() const {
    if (!_controller) {
        throw util::InvalidOperationException("the animator on '" + Owner().GetTransform().Path() +
                                              "' has no controller (it is not awake, or '" + Controller +
                                              "' could not be read)");
    }
    return *_controller;
}

std::size_t Animator::ParameterIndex(const std::string& name, ParameterType type) const {
    const AnimatorController& controller = Loaded();
    const AnimatorParameter* parameter = controller.FindParameter(name);
    if (!parameter) {
        throw util::ArgumentException("the animator controller '" + controller.Name + "' has no parameter '" + name + "'",
                                      "name");
    }
    if (parameter->Type != type) {
        throw util::ArgumentException("the parameter '" + name + "' of '" + controller.Name + "' is a " +
                                          ParameterTypeName(parameter->Type) + ", not a " + ParameterTypeName(type),
                                      "name");
    }
    // `FindParameter` returns a pointer into this same vector, so the subtraction gives the
    // position shared with `_values`.
    return static_cast<std::size_t>(parameter - controller.Parameters.data());
}

void Animator::SetBool(const std::string& name, bool value) {
    _values[ParameterIndex(name, ParameterType::Bool)] = value ? 1.0f : 0.0f;
}
bool Animator::GetBool(const std::string& name) const { return _values[ParameterIndex(name, ParameterType::Bool)] != 0.0f; }
void Animator::SetFloat(const std::string& name, float value) { _values[ParameterIndex(name, ParameterType::Float)] = value; }
float Animator::GetFloat(const std::string& name) const { return _values[ParameterIndex(name, ParameterType::Float)]; }
void Animator::SetInteger(const std::string& name, int value) {
    // All parameter types share one float table; integers are exact there up to 16777216 in
    // magnitude.
    _values[ParameterIndex(name, ParameterType::Int)] = static_cast<float>(value);
}
int Animator::GetInteger(const std::string& name) const {
    return static_cast<int>(std::lround(_values[ParameterIndex(name, ParameterType::Int)]));
}
void Animator::SetTrigger(const std::string& name) { _values[ParameterIndex(name, ParameterType::Trigger)] = 1.0f; }
void Animator::ResetTrigger(const std::string& name) { _values[ParameterIndex(name, ParameterType::Trigger)] = 0.0f; }
bool Animator::IsTriggerSet(const std::string& name) const {
    return _values[ParameterIndex(name, ParameterType::Trigger)] != 0.0f;
}

const std::string& Animator::CurrentStateName() const { return Loaded().States[_state].Name; }

bool Animator::IsInState(const std::string& name) const { return CurrentStateName() == name; }

float Animator::NormalizedTime() const { return _playback.NormalizedTime(); }

std::size_t Animator::StateIndex(const std::string& name) const {
    const auto state = Loaded().FindState(name);
    // `Loaded` has already raised if there is no controller, so `_controller` can be used in the
    // message.
    if (!state) throw util::ArgumentException("the animator controller '" + _controller->Name + "' has no state '" + name + "'", "name");
    return *state;
}

// The name is resolved before `Enter` runs, so an unknown one leaves the current state and any
// fade untouched.
void Animator::Play(const std::string& name) { Enter(StateIndex(name), 0.0f); }

void Animator::CrossFade(const std::string& name, float seconds) { Enter(StateIndex(name), seconds); }

void Animator::Describe(FieldList<Animator>& fields) {
    fields.Field("Controller", &Animator::Controller);
}

}  // namespace engine::anim
