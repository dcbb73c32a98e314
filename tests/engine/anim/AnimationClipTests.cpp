/*
 * Runs animation clips on a small object tree and checks the transforms, colours and enabled flags
 * they leave behind, then feeds broken clip and controller JSON to the parsers and checks the
 * errors. Playback tests put their clip into a temporary assets folder, let the animator load it
 * through a controller of one state, and step the engine by frames of fixed length, so each
 * expected value can be worked out from the keys. The rejection tables need no engine: they hand
 * JSON straight to `Parse` and look for a fragment of the message. Component types that clips
 * refer to by name must be in the global registry before the frames that drive them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <glm/gtc/epsilon.hpp>

#include "AnimTestSupport.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationFileException.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"

namespace engine::anim::testing {
namespace {

/// An object whose animator plays one state of the clip `anim/Clip`.
struct ClipScene : AnimScene {
    // Both text files have to be written before the animator is added, because adding it already
    // loads the controller and the clip that its state names. The default 250 ms frame puts four
    // frames into a clip of one second.
    explicit ClipScene(const std::string& clip, int frameMs = 250) : AnimScene(frameMs) {
        WriteText("anim/OneState", R"({"states": [{"name": "Play", "clip": "anim/Clip"}]})");
        WriteText("anim/Clip", clip);
        // The inner call runs first, giving the tree Runner/Body/Arm. Curve paths are relative to
        // the animator's object, so "Body/Arm" reaches this child and an empty path means the root
        // itself.
        child = &Create("Arm", &Create("Body", &root.GetTransform()).GetTransform());
        tinted = &child->AddComponent<Tinted>();
        animator = &root.AddComponent<Animator>("anim/OneState");
    }

    // Initialised after the `AnimScene` base, so the engine's world exists by then, and before the
    // constructor body, which hangs the children and the animator on it.
    GameObject& root = Create("Runner");
    GameObject* child = nullptr;
    Tinted* tinted = nullptr;
    Animator* animator = nullptr;
};

// The function-local static runs the lambda on the first call only, so several tests may call this
// in any order, or alone under a filter, and the type is registered once per process.
void RegisterTinted() {
    static const bool registered = [] {
        ComponentRegistry::Global().Register<Tinted>("AnimTestTinted");
        return true;
    }();
    (void)registered;
}

/// A component with nothing but its enabled flag, as a renderer is to an enabled curve.
class Lamp : public Component {};

/// A colour multiplied into everything below it, as a render module's multiplier is.
class Multiplier : public Component, public NamedProperties<Multiplier> {
public:
    // Clips find this field by the string "Color" given in `Describe`, not by the member's name,
    // so changing that string would leave the curves that name it without a target.
    Color Colour;
    static void Describe(PropertyList<Multiplier>& properties) { properties.Field("Color", &Multiplier::Colour); }
};

// Needed before a clip's "component" entry can refer to these types. It uses the same once-only
// static as `RegisterTinted`, as the registry outlives each test's scene.
void RegisterTestTypes() {
    static const bool registered = [] {
        ComponentRegistry::Global().Register<Lamp>("AnimTestLamp");
        ComponentRegistry::Global().Register<Multiplier>("AnimTestMultiplier");
        return true;
    }();
    (void)registered;
}

// Compares each axis with an absolute tolerance of 0.0001, which absorbs the rounding of
// interpolation and trigonometry. A NaN on any axis makes the result false.
bool Near(const Vector3& a, const Vector3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// The arm rises 2 units in one second, so each 250 ms frame adds 0.5.
TEST(AnimationClip, PositionKeysAreReachedAtTheirTimes) {
    ClipScene scene(R"({"duration": 1, "curves": [{"path": "Body/Arm", "property": "LocalPosition",
        "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 2, 0]}]}]})");
    Transform& arm = scene.child->GetTransform();
    // Frame counts are totals since the start, not steps. The last pair runs to 1.5 s, half a
    // second past the end, and still expects 2.0: the last key's value is held.
    const std::vector<std::pair<int, float>> heights = {{1, 0.5f}, {2, 1.0f}, {3, 1.5f}, {4, 2.0f}, {6, 2.0f}};
    int played = 0;
    for (const auto& [frames, height] : heights) {
        // Runs only the difference from the previous total: 1, 1, 1, 1 and then 2 frames. Passing
        // `frames` itself would play the earlier ones again.
        scene.engine.RunFrames(frames - played);
        played = frames;
        EXPECT_TRUE(Near(arm.LocalPosition(), Vector3(0, height, 0))) << "after " << frames << " frames";
    }
    EXPECT_FLOAT_EQ(scene.animator->NormalizedTime(), 1.0f) << "a clip that does not loop stops at its end";
}

// Frames of 500 ms against a clip of 2 s make each frame a quarter of the clip. The four curves
// cover a rotation, a scale with three keys, a number whose kind is left to be told from its
// values, and a colour whose keys mix hex text with an array.
TEST(AnimationClip, RotationsAreSlerpedAndScaleAndNamedPropertiesInterpolated) {
    ClipScene scene(R"({"duration": 2, "curves": [
        {"path": "", "property": "LocalRotation",
         "keys": [{"time": 0, "value": {"euler": [0, 0, 0]}}, {"time": 2, "value": {"euler": [0, 90, 0]}}]},
        {"path": "Body", "property": "LocalScale",
         "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [3, 1, 1]}, {"time": 2, "value": [3, 5, 1]}]},
        {"path": "Body/Arm", "property": "Alpha", "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 1}]},
        {"path": "Body/Arm", "property": "Tint", "component": "AnimTestTinted", "kind": "Color",
         "keys": [{"time": 0, "value": "#000000"}, {"time": 2, "value": [1, 0.5, 0, 1]}]}]})",
                    500);
    RegisterTinted();
    scene.engine.RunFrame();  // 0.5 s: a quarter of the clip
    // Checks the rotation by what it does to a vector, since a quaternion and its negation are the
    // same turn but differ in every component. A quarter of 90 degrees about y is 22.5, which
    // swings +z to (sin 22.5, 0, cos 22.5).
    const Vector3 forward = scene.root.GetTransform().LocalRotation() * Vector3(0, 0, 1);
    EXPECT_TRUE(Near(forward, Vector3(std::sin(glm::radians(22.5f)), 0, std::cos(glm::radians(22.5f)))));
    // With keys at 0, 1 and 2 s, 0.5 s lies halfway through the first segment, so x is midway
    // between 1 and 3. Blending the first key straight to the last would give 1.5 for x.
    EXPECT_TRUE(Near(scene.root.GetTransform().Find("Body")->LocalScale(), Vector3(2, 1, 1)));
    EXPECT_NEAR(scene.tinted->Alpha, 0.25f, 1e-5f);
    scene.engine.RunFrames(2);  // 1.5 s
    // Now halfway through the second segment: x stays at 3 while y is midway between 1 and 5.
    EXPECT_TRUE(Near(scene.root.GetTransform().Find("Body")->LocalScale(), Vector3(3, 3, 1)));
    // At 1.5 s the blend is 0.75, so red is 0.75 of 1 and green 0.75 of 0.5. Alpha stays at 1
    // throughout because "#000000" carries no alpha and counts as opaque.
    EXPECT_NEAR(scene.tinted->Tint.r, 0.75f, 1e-5f);
    EXPECT_NEAR(scene.tinted->Tint.g, 0.375f, 1e-5f);
    EXPECT_NEAR(scene.tinted->Tint.a, 1.0f, 1e-5f);
    scene.engine.RunFrame();  // the end
    const Vector3 turned = scene.root.GetTransform().LocalRotation() * Vector3(0, 0, 1);
    EXPECT_TRUE(Near(turned, Vector3(1, 0, 0)));
}

// The first three curves each miss in another way: no such object, no component on Body with that
// property, and an unregistered component type. The valid one stands last, so it is applied only
// if the misses before it do not stop the clip.
TEST(AnimationClip, CurvesWithoutTheirObjectOrPropertyAreSkipped) {
    ClipScene scene(R"({"duration": 1, "curves": [
        {"path": "Body/Leg", "property": "LocalPosition", "keys": [{"time": 0, "value": [5, 5, 5]}]},
        {"path": "Body", "property": "Alpha", "keys": [{"time": 0, "value": 0.5}]},
        {"path": "Body/Arm", "property": "Alpha", "component": "NoSuchType", "keys": [{"time": 0, "value": 0.5}]},
        {"path": "Body/Arm", "property": "LocalPosition", "keys": [{"time": 0, "value": [0, 1, 0]}]}]})");
    scene.engine.RunFrame();
    EXPECT_TRUE(Near(scene.child->GetTransform().LocalPosition(), Vector3(0, 1, 0))) << "the other curves still apply";
    // Alpha keeps its initial 1. The curve with the unknown type must not fall back to the arm's
    // `Tinted`, which does have a property of that name and would show 0.5.
    EXPECT_FLOAT_EQ(scene.tinted->Alpha, 1.0f);
}

// Two lamps sit on one object to show that the curve reaches both and not just the first found. A
// `Tinted` beside them shows that the type name limits it.
TEST(AnimationClip, EnabledCurvesSwitchEveryComponentOfTheirTypeInSteps) {
    RegisterTinted();
    RegisterTestTypes();
    ClipScene scene(R"({"duration": 1, "curves": [
        {"path": "Body/Arm", "property": "Enabled", "component": "AnimTestLamp",
         "keys": [{"time": 0, "value": true}, {"time": 0.75, "value": false}, {"time": 1, "value": 0.5}]}]})");
    Lamp& first = scene.child->AddComponent<Lamp>();
    Lamp& second = scene.child->AddComponent<Lamp>();
    // Stepped, each key holds until the next: a linear blend of the keys would be below 0.5 at 0.5 s.
    const bool expected[] = {true, true, false, true, true};
    // Entry `frame` is checked at 0.25 * (frame + 1) seconds. The key at 0.75 s already counts on
    // the frame that lands on it, the number 0.5 at 1 s reads as on, and the fifth frame is past
    // the end and holds that last key.
    for (std::size_t frame = 0; frame < std::size(expected); ++frame) {
        if (frame == 1) first.SetEnabled(false);  // code that changes it is overridden by the next frame
        scene.engine.RunFrame();
        SCOPED_TRACE(0.25 * static_cast<double>(frame + 1));
        EXPECT_EQ(first.Enabled(), expected[frame]);
        EXPECT_EQ(second.Enabled(), expected[frame]);
        EXPECT_TRUE(scene.tinted->Enabled()) << "a component of another type is left alone";
    }
}

// Two curves of one looping clip drive different component types on different objects, one blended
// and one stepped, and must stay in step with each other across the wrap.
TEST(AnimationClip, OneClipBlinksAWholeFigureThroughItsMultiplierAndRenderers) {
    RegisterTestTypes();
    // The colour multiplier on the figure's root pulses its alpha; the head's renderer flickers.
    ClipScene scene(R"({"duration": 1, "loop": true, "curves": [
        {"path": "", "property": "Color", "component": "AnimTestMultiplier",
         "keys": [{"time": 0, "value": [1, 1, 1, 1]}, {"time": 0.5, "value": [1, 1, 1, 0.2]},
                  {"time": 1, "value": [1, 1, 1, 1]}]},
        {"path": "Body/Arm", "property": "Enabled", "component": "AnimTestLamp",
         "keys": [{"time": 0, "value": false}, {"time": 0.5, "value": true}]}]})");
    Multiplier& multiplier = scene.root.AddComponent<Multiplier>();
    Lamp& renderer = scene.child->AddComponent<Lamp>();
    // Alpha falls from 1 to 0.2 in half a second, so it is 0.6 at 0.25 s, 0.2 at 0.5 s and 0.6
    // again at 0.75 s. The fourth frame lands on 1 s, which counts as the start of the next pass:
    // the lamp is already off there, where the end of the pass would still have it on.
    const std::vector<std::pair<float, bool>> frames = {
        {0.6f, false}, {0.2f, true}, {0.6f, true}, {1.0f, false}, {0.6f, false}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        scene.engine.RunFrame();
        SCOPED_TRACE(i + 1);
        EXPECT_NEAR(multiplier.Colour.a, frames[i].first, 1e-5f);
        EXPECT_FLOAT_EQ(multiplier.Colour.r, 1.0f);
        EXPECT_EQ(renderer.Enabled(), frames[i].second);
    }
}

// The text must itself be valid JSON, since it is parsed before `parse` sees it. Only
// `AnimationFileException` is caught, so an error of another type escapes and ends the calling
// test. A missing error is recorded without stopping, which lets the remaining cases run. Callers
// have to parse under the name 'anim/Bad', because the message is searched for it.
void ExpectFileError(const std::function<void(const Json&)>& parse, const std::string& json, const std::string& expected) {
    try {
        parse(Json::parse(json));
        ADD_FAILURE() << "no error for " << json;
    } catch (const AnimationFileException& error) {
        EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("'anim/Bad'"), std::string::npos) << "names the file: " << error.what();
    }
}

// Each document has one mistake, and the expected text includes the position where that matters,
// such as "curves[0]: keys[0]". In the order case the times 0.5 and 0.2 blame keys[1], the first
// key that goes backwards.
TEST(AnimationClip, BadClipFilesAreRejectedWithWhatIsWrong) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"([1, 2])", "expected an object, got an array"},
        {R"({"loop": true})", "missing 'duration'"},
        {R"({"duration": 0})", "duration: must be above zero"},
        {R"({"duration": 1, "speed": 2})", "unknown key 'speed'"},
        {R"({"duration": 1, "curves": [{"path": "A", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})",
         "curves[0]: missing 'property'"},
        {R"({"duration": 1, "curves": [{"property": "LocalPosition", "keys": []}]})",
         "curves[0]: keys: expected a non-empty array"},
        {R"({"duration": 1, "curves": [{"property": "LocalPosition", "keys": [{"time": 0, "value": [0, 0]}]}]})",
         "curves[0]: keys[0]: value: expected [x, y, z]"},
        {R"({"duration": 1, "curves": [{"property": "LocalPosition", "keys": [{"time": 2, "value": [0, 0, 0]}]}]})",
         "keys[0]: time 2.000000 is outside the clip"},
        {R"({"duration": 1, "curves": [{"property": "LocalScale",
             "keys": [{"time": 0.5, "value": [1, 1, 1]}, {"time": 0.2, "value": [1, 1, 1]}]}]})",
         "keys[1]: keys must be in order of time"},
        {R"({"duration": 1, "curves": [{"property": "LocalRotation", "keys": [{"time": 0, "value": [0, 0, 0, 0]}]}]})",
         "a rotation cannot be all zeros"},
        {R"({"duration": 1, "curves": [{"property": "LocalPosition", "kind": "Float", "keys": [{"time": 0, "value": 1}]}]})",
         "only for named properties"},
        {R"({"duration": 1, "curves": [{"property": "Alpha", "keys": [{"time": 0, "value": true}]}]})",
         "cannot tell the kind of value true"},
        {R"({"duration": 1, "curves": [{"property": "Alpha", "kind": "Number", "keys": [{"time": 0, "value": 1}]}]})",
         "'Number' is not one of"},
        {R"({"duration": 1, "curves": [{"property": "Tint", "keys": [{"time": 0, "value": "#ff"}]}]})",
         "'#ff' is not a colour"},
        {R"({"duration": 1, "curves": [{"property": "Enabled", "keys": [{"time": 0, "value": true}]}]})",
         "curves[0]: missing 'component'"},
        {R"({"duration": 1, "curves": [{"property": "Enabled", "component": "Lamp", "kind": "Float",
             "keys": [{"time": 0, "value": 1}]}]})",
         "'kind' is only for named properties"},
        {R"({"duration": 1, "curves": [{"property": "Enabled", "component": "Lamp",
             "keys": [{"time": 0, "value": "on"}]}]})",
         "keys[0]: value: expected true, false or a number"},
        {R"({"duration": 1, "events": [{"time": 0.5}]})", "events[0]: missing 'method'"},
        {R"({"duration": 1, "events": [{"time": 1.5, "method": "OnStartMove"}]})", "events[0]: time 1.500000 is outside"},
    };
    for (const auto& [json, expected] : cases) {
        ExpectFileError([](const Json& document) { (void)AnimationClip::Parse(document, "anim/Bad"); }, json, expected);
    }
}

// Covers faults within one entry as well as references between entries: transitions must name
// known states, conditions must name known parameters, and a condition's mode and value must suit
// the parameter's type.
TEST(AnimationClip, BadControllerFilesAreRejectedWithWhatIsWrong) {
    const std::string params = R"("parameters": [{"name": "Speed", "type": "Float"}, {"name": "Jump", "type": "Trigger"},
                                                 {"name": "Lives", "type": "Int"}])";
    const std::string states = R"("states": [{"name": "Idle"}, {"name": "Run"}])";
    // Joins one more member to a valid set of parameters and states, so the fault lies in `rest`
    // alone. `rest` must be a non-empty "key": value text, or the comma before it makes the JSON
    // invalid.
    const auto with = [&](const std::string& rest) { return "{" + params + ", " + states + ", " + rest + "}"; };
    // The documents are held as `std::string` because `with` returns temporaries; a `const char*`
    // into one would dangle once the table is built.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {R"({"states": []})", "needs at least one state"},
        {R"({"states": [{"name": "Idle"}, {"name": "Idle"}]})", "states[1]: a second state named 'Idle'"},
        {R"({"parameters": [{"name": "A", "type": "Double"}], "states": [{"name": "Idle"}]})",
         "parameters[0]: type: 'Double' is not one of"},
        {R"({"parameters": [{"name": "A", "type": "Bool", "default": 1}], "states": [{"name": "Idle"}]})",
         "parameters[0]: default: expected a boolean"},
        {R"({"parameters": [{"name": "A", "type": "Int"}, {"name": "A", "type": "Bool"}], "states": [{"name": "Idle"}]})",
         "a second parameter named 'A'"},
        {R"({"states": [{"name": "Idle", "speedParameter": "Speed"}]})", "speedParameter: no Float parameter 'Speed'"},
        {with(R"("defaultState": "Swim")"), "defaultState: no state 'Swim'"},
        {with(R"("transitions": [{"from": "Idle", "to": "Swim", "exitTime": 1}])"), "transitions[0]: to: no state 'Swim'"},
        {with(R"("transitions": [{"from": "Walk", "to": "Run", "exitTime": 1}])"), "transitions[0]: from: no state 'Walk'"},
        {with(R"("transitions": [{"from": "Idle", "to": "Run"}])"), "needs conditions or an exit time"},
        {with(R"("transitions": [{"from": "*", "to": "Run", "conditions": [{"parameter": "Fly", "mode": "True"}]}])"),
         "conditions[0]: no parameter 'Fly'"},
        {with(R"("transitions": [{"from": "*", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "True"}]}])"),
         "mode 'True' does not fit the Float parameter 'Speed'"},
        {with(R"("transitions": [{"from": "*", "to": "Run", "conditions": [{"parameter": "Jump", "mode": "Greater", "value": 1}]}])"),
         "mode 'Greater' does not fit the Trigger parameter 'Jump'"},
        {with(R"("transitions": [{"from": "*", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "Less"}]}])"),
         "conditions[0]: missing 'value'"},
        {with(R"("transitions": [{"from": "*", "to": "Run", "conditions": [{"parameter": "Lives", "mode": "Equals", "value": 0.5}]}])"),
         "value: expected an integer"},
        {with(R"("transitions": [{"from": "*", "to": "Run", "conditions": [{"parameter": "Jump", "mode": "Trigger", "value": 1}]}])"),
         "takes no value"},
        {with(R"("transitions": [{"from": "*", "to": "Run", "conditions": [{"parameter": "Jump", "mode": "Pressed"}]}])"),
         "'Pressed' is not one of"},
    };
    for (const auto& [json, expected] : cases) {
        ExpectFileError([](const Json& document) { (void)AnimatorController::Parse(document, "anim/Bad"); }, json, expected);
    }
}

// Unlike the tables above, this goes through `Load`, so the scene is needed for its assets folder
// even though nothing is played at first.
TEST(AnimationClip, FilesThatAreNotJsonNameTheFile) {
    AnimScene scene;
    scene.WriteText("anim/Bad", "{\"duration\": ");
    EXPECT_THROW((void)AnimationClip::Load("anim/Bad"), AnimationFileException);
    EXPECT_THROW((void)AnimatorController::Load("anim/Bad"), AnimationFileException);
    // A number beyond the range of a double is no JSON either.
    scene.WriteText("anim/Huge", R"({"duration": 8e888, "states": [{"name": 1e999}]})");
    // The JSON library reports a number overflow with another exception type than a syntax error,
    // and both have to come out as `AnimationFileException`.
    EXPECT_THROW((void)AnimationClip::Load("anim/Huge"), AnimationFileException);
    EXPECT_THROW((void)AnimatorController::Load("anim/Huge"), AnimationFileException);
    // A controller whose state names a clip file that is broken fails as a whole.
    scene.WriteText("anim/Uses", R"({"states": [{"name": "Idle", "clip": "anim/Bad"}]})");
    // Must be in place before the animator is added, as the load fails and is logged during that
    // call. Starting it only here keeps the first captured line the one about the controller.
    LogCapture log;
    Animator& animator = scene.Create("Runner").AddComponent<Animator>("anim/Uses");
    EXPECT_FALSE(animator.HasController());
    // An assertion rather than an expectation, since `front()` on an empty list is undefined.
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.front().message.find("animation file 'anim/Bad': not valid JSON"), std::string::npos)
        << log.lines.front().message;
}

}  // namespace
}  // namespace engine::anim::testing
