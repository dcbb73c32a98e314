#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"

namespace engine::anim {

/// The kinds of animator parameters.
enum class ParameterType { Float, Int, Bool, Trigger };

/// The name of a parameter type as files write it ("Float", "Int", "Bool", "Trigger").
const char* ParameterTypeName(ParameterType type);

/// A parameter with its type and starting value (booleans and triggers as 0 or 1).
struct AnimatorParameter {
    /// The name game code and conditions use.
    std::string Name;
    /// The kind of value.
    ParameterType Type = ParameterType::Float;
    /// The starting value.
    float Default = 0.0f;
};

/// A state: the clip it plays and at what speed.
struct AnimatorState {
    /// The name `CurrentStateName` reports.
    std::string Name;
    /// The clip's resource name (empty: the state animates nothing).
    std::string Clip;
    /// The playback speed factor.
    float Speed = 1.0f;
    /// A float parameter the speed is multiplied by (empty for none).
    std::string SpeedParameter;
};

/// How a condition tests its parameter.
enum class ConditionMode { True, False, Greater, Less, Equals, NotEquals, Trigger };

/// One test of a transition.
struct TransitionCondition {
    /// The parameter tested.
    std::string Parameter;
    /// The test.
    ConditionMode Mode = ConditionMode::True;
    /// The value compared with (Greater, Less, Equals, NotEquals).
    float Threshold = 0.0f;
};

/// A switch to `To` when every condition holds (and, with an exit time, once the state played
/// that far).
struct AnimatorTransition {
    /// The state left; empty for a transition from any state.
    std::string From;
    /// The state entered.
    std::string To;
    /// All must hold.
    std::vector<TransitionCondition> Conditions;
    /// The normalized time the state must have reached first, if any.
    std::optional<float> ExitTime;
    /// Seconds of the cross-fade into `To` (0: a cut).
    float FadeDuration = 0.0f;
};

/// The states, parameters and transitions of an animator, read from a JSON text resource:
///
/// ```json
/// { "parameters": [ {"name": "Speed", "type": "Float", "default": 1},
///                   {"name": "IsRunning", "type": "Bool"}, {"name": "Jump", "type": "Trigger"} ],
///   "defaultState": "Idle",
///   "states": [ {"name": "Idle", "clip": "anim/Idle"},
///               {"name": "Run", "clip": "anim/Run", "speed": 1.5, "speedParameter": "Speed"} ],
///   "transitions": [
///     {"from": "Idle", "to": "Run", "conditions": [{"parameter": "IsRunning", "mode": "True"}]},
///     {"from": "*", "to": "Fall", "conditions": [{"parameter": "Speed", "mode": "Less", "value": 0.5}]},
///     {"from": "Jump", "to": "Idle", "exitTime": 1, "fadeDuration": 0.2} ] }
/// ```
///
/// Modes: "True"/"False" test a Bool; "Greater"/"Less"/"Equals"/"NotEquals" compare a Float or
/// Int with `value` (an integer for Int); "Trigger" tests that a Trigger is set. `"from": "*"`
/// leaves any state except the target itself. `fadeDuration` (seconds, not negative; 0 when left
/// out) cross-fades into the target instead of cutting to it. `defaultState` defaults to the first
/// state.
class AnimatorController {
public:
    /// The resource name the controller was read from.
    std::string Name;
    /// Parameters in file order.
    std::vector<AnimatorParameter> Parameters;
    /// States in file order (at least one).
    std::vector<AnimatorState> States;
    /// Transitions in file order; the first that can be taken is.
    std::vector<AnimatorTransition> Transitions;
    /// The state entered at the start.
    std::string DefaultState;

    /// Reads a controller from its JSON; errors raise `AnimationFileException` naming `name`.
    static AnimatorController Parse(const Json& document, const std::string& name);

    /// Reads the controller text resource `name` of the current resources.
    static std::shared_ptr<const AnimatorController> Load(const std::string& name);

    /// The parameter called `name`, or null.
    const AnimatorParameter* FindParameter(const std::string& name) const;
    /// The index of the state called `name`, or none.
    std::optional<std::size_t> FindState(const std::string& name) const;
};

}  // namespace engine::anim
