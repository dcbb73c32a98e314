/*
 * Turns a controller's JSON into an `AnimatorController` whose names all resolve. `Parse` reads
 * parameters, then states, then transitions, because each step looks names up in what the earlier
 * ones stored. The helpers pass along a `where` prefix that locates the value being read and throw
 * `ControllerError` on the first problem. `Parse` catches that and raises `AnimationFileException`
 * with the file name added. The animator relies on these checks when it dereferences lookups
 * without testing them.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationFile.h"
#include "engine/anim/AnimationFileException.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Resources.h"

namespace engine::anim {
namespace {

// Carries a problem and its position but not the file name, which the helpers do not know. It must
// not leave `Parse`, where the name is added.
struct ControllerError {
    std::string message;
};

// Refusing unknown keys turns a misspelled optional key into an error instead of a silently used
// default: "sped" in the first state gives "states[0]: unknown key 'sped'". It also establishes
// that the value is an object, which the lookups after it depend on.
void CheckKeys(const Json& object, std::initializer_list<const char*> known, const std::string& where) {
    if (!object.is_object()) throw ControllerError{where + "expected an object, got " + JsonKind(object)};
    for (const auto& [key, value] : object.items()) {
        if (std::find_if(known.begin(), known.end(), [&](const char* name) { return key == name; }) == known.end()) {
            throw ControllerError{where + "unknown key '" + key + "'"};
        }
    }
}

const Json& Required(const Json& object, const char* key, const std::string& where) {
    // The test has to come first, because `operator[]` on a const JSON object requires the key to
    // exist.
    if (!object.contains(key)) throw ControllerError{where + "missing '" + key + "'"};
    return object[key];
}

std::string ReadName(const Json& value, const std::string& where) {
    if (!value.is_string()) throw ControllerError{where + "expected a string, got " + JsonKind(value)};
    std::string text = value.get<std::string>();
    // Empty strings are refused because an empty field has a meaning of its own in the parsed
    // structs: no clip, no speed parameter, or any source state. A file expresses those by leaving
    // the key out or, for the source, with "*".
    if (text.empty()) throw ControllerError{where + "the name is empty"};
    return text;
}

float ReadNumber(const Json& value, const std::string& where) {
    if (!value.is_number()) throw ControllerError{where + "expected a number, got " + JsonKind(value)};
    return value.get<float>();
}

// A missing key reads the same as an empty array. The static empty array lets that case return a
// reference too; otherwise the reference points into `document` and lives as long as it does.
const Json& ReadArray(const Json& document, const char* key) {
    static const Json empty = Json::array();
    if (!document.contains(key)) return empty;
    const Json& value = document[key];
    if (!value.is_array()) throw ControllerError{std::string(key) + ": expected an array, got " + JsonKind(value)};
    return value;
}

ParameterType ParseType(const std::string& text, const std::string& where) {
    // Comparing against `ParameterTypeName` keeps the accepted spelling the same as the one in
    // error messages. The match is case-sensitive, so "float" is refused.
    for (ParameterType type : {ParameterType::Float, ParameterType::Int, ParameterType::Bool, ParameterType::Trigger}) {
        if (text == ParameterTypeName(type)) return type;
    }
    throw ControllerError{where + "'" + text + "' is not one of: Float, Int, Bool, Trigger"};
}

AnimatorParameter ParseParameter(const Json& json, const std::string& where) {
    CheckKeys(json, {"name", "type", "default"}, where);
    AnimatorParameter parameter;
    parameter.Name = ReadName(Required(json, "name", where), where + "name: ");
    parameter.Type = ParseType(ReadName(Required(json, "type", where), where + "type: "), where + "type: ");
    // Without a default the parameter keeps the initial value its struct gives it.
    if (!json.contains("default")) return parameter;
    const Json& value = json["default"];
    const std::string valueWhere = where + "default: ";
    // The default must match the declared type, though each is stored as a float: true becomes 1
    // and an Int of 3 becomes 3.0.
    switch (parameter.Type) {
        case ParameterType::Float:
            parameter.Default = ReadNumber(value, valueWhere);
            break;
        case ParameterType::Int:
            // A number written with a fraction part is not an integer to the JSON library, so 2.0
            // is refused for an Int.
            if (!value.is_number_integer()) throw ControllerError{valueWhere + "expected an integer, got " + JsonKind(value)};
            parameter.Default = static_cast<float>(value.get<int>());
            break;
        case ParameterType::Bool:
        case ParameterType::Trigger:
            if (!value.is_boolean()) throw ControllerError{valueWhere + "expected a boolean, got " + JsonKind(value)};
            // A trigger may start out set; it then stays so until a transition testing it is taken
            // or it is reset.
            parameter.Default = value.get<bool>() ? 1.0f : 0.0f;
            break;
    }
    return parameter;
}

ConditionMode ParseMode(const std::string& text, const std::string& where) {
    static const std::pair<const char*, ConditionMode> modes[] = {
        {"True", ConditionMode::True},       {"False", ConditionMode::False},   {"Greater", ConditionMode::Greater},
        {"Less", ConditionMode::Less},       {"Equals", ConditionMode::Equals}, {"NotEquals", ConditionMode::NotEquals},
        {"Trigger", ConditionMode::Trigger},
    };
    for (const auto& [name, mode] : modes) {
        if (text == name) return mode;
    }
    throw ControllerError{where + "'" + text + "' is not one of: True, False, Greater, Less, Equals, NotEquals, Trigger"};
}

// Keeps triggers and Bools apart. `Animator::Update` clears the parameter of each condition in
// `Trigger` mode and looks it up as a Trigger, which would raise if that mode were allowed on
// another type. `True` is refused on a trigger, as it would test the trigger without consuming it.
bool ModeFits(ConditionMode mode, ParameterType type) {
    switch (mode) {
        case ConditionMode::True:
        case ConditionMode::False:
            return type == ParameterType::Bool;
        case ConditionMode::Trigger:
            return type == ParameterType::Trigger;
        case ConditionMode::Greater:
        case ConditionMode::Less:
        case ConditionMode::Equals:
        case ConditionMode::NotEquals:
            return type == ParameterType::Float || type == ParameterType::Int;
    }
    return false;
}

// Parameters must already be in `controller`, since both the name and the permitted modes are
// checked against them.
TransitionCondition ParseCondition(const Json& json, const AnimatorController& controller, const std::string& where) {
    CheckKeys(json, {"parameter", "mode", "value"}, where);
    TransitionCondition condition;
    condition.Parameter = ReadName(Required(json, "parameter", where), where + "parameter: ");
    const AnimatorParameter* parameter = controller.FindParameter(condition.Parameter);
    if (!parameter) throw ControllerError{where + "no parameter '" + condition.Parameter + "'"};
    condition.Mode = ParseMode(ReadName(Required(json, "mode", where), where + "mode: "), where + "mode: ");
    if (!ModeFits(condition.Mode, parameter->Type)) {
        throw ControllerError{where + "mode '" + json["mode"].get<std::string>() + "' does not fit the " +
                              ParameterTypeName(parameter->Type) + " parameter '" + parameter->Name + "'"};
    }
    const bool compares = parameter->Type == ParameterType::Float || parameter->Type == ParameterType::Int;
    // Bool and Trigger conditions carry their whole meaning in the mode, so a value beside them is
    // an error rather than ignored. For Float and Int the value is mandatory.
    if (!compares) {
        if (json.contains("value")) throw ControllerError{where + "mode '" + json["mode"].get<std::string>() + "' takes no value"};
        return condition;
    }
    const Json& value = Required(json, "value", where);
    // An Int holds whole numbers, so a threshold such as 2.5 could never satisfy `Equals`; it is
    // refused for every comparison mode.
    if (parameter->Type == ParameterType::Int && !value.is_number_integer()) {
        throw ControllerError{where + "value: expected an integer, got " + JsonKind(value)};
    }
    condition.Threshold = ReadNumber(value, where + "value: ");
    return condition;
}

AnimatorState ParseState(const Json& json, const AnimatorController& controller, const std::string& where) {
    CheckKeys(json, {"name", "clip", "speed", "speedParameter"}, where);
    AnimatorState state;
    state.Name = ReadName(Required(json, "name", where), where + "name: ");
    // `controller` holds just the states before this one, so a match is a true duplicate. Lookups
    // return the first match, which would leave a second state of that name unreachable.
    if (controller.FindState(state.Name)) throw ControllerError{where + "a second state named '" + state.Name + "'"};
    // The clip name is not resolved here; a clip that cannot be loaded shows up when the animator
    // wakes.
    if (json.contains("clip")) state.Clip = ReadName(json["clip"], where + "clip: ");
    if (json.contains("speed")) state.Speed = ReadNumber(json["speed"], where + "speed: ");
    if (json.contains("speedParameter")) {
        state.SpeedParameter = ReadName(json["speedParameter"], where + "speedParameter: ");
        const AnimatorParameter* parameter = controller.FindParameter(state.SpeedParameter);
        // `SpeedOf` asks for this parameter as a Float while the state plays, so a missing name or
        // another type is stopped here instead of raising during an update.
        if (!parameter || parameter->Type != ParameterType::Float) {
            throw ControllerError{where + "speedParameter: no Float parameter '" + state.SpeedParameter + "'"};
        }
    }
    return state;
}

AnimatorTransition ParseTransition(const Json& json, const AnimatorController& controller, const std::string& where) {
    CheckKeys(json, {"from", "to", "conditions", "exitTime", "fadeDuration"}, where);
    AnimatorTransition transition;
    const std::string from = ReadName(Required(json, "from", where), where + "from: ");
    // For "*" the field `From` stays empty, which `Animator::Holds` reads as any state but the
    // target.
    if (from != "*") {
        if (!controller.FindState(from)) throw ControllerError{where + "from: no state '" + from + "'"};
        transition.From = from;
    }
    transition.To = ReadName(Required(json, "to", where), where + "to: ");
    // All states are parsed by now, so a transition may point to one listed later than its source.
    if (!controller.FindState(transition.To)) throw ControllerError{where + "to: no state '" + transition.To + "'"};
    if (json.contains("conditions")) {
        const Json& conditions = json["conditions"];
        if (!conditions.is_array()) throw ControllerError{where + "conditions: expected an array, got " + JsonKind(conditions)};
        // Conditions are joined by "and": `Holds` fails on the first one that is not met.
        // Alternatives need separate transitions.
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            transition.Conditions.push_back(
                ParseCondition(conditions[i], controller, where + "conditions[" + std::to_string(i) + "]: "));
        }
    }
    if (json.contains("exitTime")) {
        transition.ExitTime = ReadNumber(json["exitTime"], where + "exitTime: ");
        // Exit time is measured in clip lengths, not seconds: 0.5 is halfway and 2 is after two
        // passes of a looping clip. Zero is allowed and is met at once.
        if (*transition.ExitTime < 0.0f) throw ControllerError{where + "exitTime: must not be negative"};
    }
    if (json.contains("fadeDuration")) {
        transition.FadeDuration = ReadNumber(json["fadeDuration"], where + "fadeDuration: ");
        // A number that fits a double may exceed the range of a float and turn infinite, and a
        // fade of that length would not end.
        if (!std::isfinite(transition.FadeDuration) || transition.FadeDuration < 0.0f) {
            throw ControllerError{where + "fadeDuration: must be a finite number of seconds, not negative"};
        }
    }
    // With neither, `Holds` would accept the transition on the first update in its source state.
    // An empty "conditions" array counts as having none.
    if (transition.Conditions.empty() && !transition.ExitTime) {
        throw ControllerError{where + "a transition needs conditions or an exit time"};
    }
    return transition;
}

}  // namespace

// These names serve as file syntax as well as message text, because `ParseType` compares against
// them; renaming one changes which controller files load.
const char* ParameterTypeName(ParameterType type) {
    switch (type) {
        case ParameterType::Float:
            return "Float";
        case ParameterType::Int:
            return "Int";
        case ParameterType::Bool:
            return "Bool";
        case ParameterType::Trigger:
            return "Trigger";
    }
    return "?";
}

AnimatorController AnimatorController::Parse(const Json& document, const std::string& name) {
    try {
        CheckKeys(document, {"parameters", "defaultState", "states", "transitions"}, "");
        AnimatorController controller;
        controller.Name = name;
        const Json& parameters = ReadArray(document, "parameters");
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const std::string where = "parameters[" + std::to_string(i) + "]: ";
            AnimatorParameter parameter = ParseParameter(parameters[i], where);
            // Checked before the push, so the parameter cannot match itself. The pointer returned
            // is not kept, as growing the vector may move its elements.
            if (controller.FindParameter(parameter.Name)) {
                throw ControllerError{where + "a second parameter named '" + parameter.Name + "'"};
            }
            controller.Parameters.push_back(std::move(parameter));
        }
        const Json& states = ReadArray(document, "states");
        // At least one state is needed for `front()` below and for the animator to have something
        // to enter.
        if (states.empty()) throw ControllerError{"states: a controller needs at least one state"};
        for (std::size_t i = 0; i < states.size(); ++i) {
            controller.States.push_back(ParseState(states[i], controller, "states[" + std::to_string(i) + "]: "));
        }
        const Json& transitions = ReadArray(document, "transitions");
        for (std::size_t i = 0; i < transitions.size(); ++i) {
            controller.Transitions.push_back(
                ParseTransition(transitions[i], controller, "transitions[" + std::to_string(i) + "]: "));
        }
        // The first state listed is the fallback: with "Idle" and "Run" in that order and no
        // "defaultState", the controller starts in "Idle".
        controller.DefaultState = controller.States.front().Name;
        if (document.contains("defaultState")) {
            controller.DefaultState = ReadName(document["defaultState"], "defaultState: ");
            if (!controller.FindState(controller.DefaultState)) {
                throw ControllerError{"defaultState: no state '" + controller.DefaultState + "'"};
            }
        }
        return controller;
    } catch (const ControllerError& error) {
        // `name` is the resource name, so a message reads like "animation file 'x': states[1]:
        // missing 'name'".
        throw AnimationFileException(name, error.message);
    }
}

// Each call reads and parses the text again, so two animators naming the same controller get
// separate objects. The result is const, which keeps positions in `Parameters` and `States` stable
// for the tables an animator builds beside them.
std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& name) {
    return std::make_shared<const AnimatorController>(Parse(ReadAnimationFile(name), name));
}

// A linear, case-sensitive search that gives null for an unknown name. The pointer refers to an
// element of `Parameters` and lasts until that vector changes; the animator subtracts
// `Parameters.data()` from it to get an index.
const AnimatorParameter* AnimatorController::FindParameter(const std::string& name) const {
    for (const AnimatorParameter& parameter : Parameters) {
        if (parameter.Name == name) return &parameter;
    }
    return nullptr;
}

// Returns an optional because 0 is a valid index, that of the first state. Test it with
// `has_value` or as a condition, not by comparing the index with 0.
std::optional<std::size_t> AnimatorController::FindState(const std::string& name) const {
    for (std::size_t i = 0; i < States.size(); ++i) {
        if (States[i].Name == name) return i;
    }
    return std::nullopt;
}

}  // namespace engine::anim
