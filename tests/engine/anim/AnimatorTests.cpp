/*
 * Drives an animator through its parameters, transitions, clip speed and events, and checks the
 * state, the height of a moved child and the events received after a known number of simulated
 * frames. Two scenes supply the set-up: one with a full state machine, the other with a single
 * looping state that nothing can leave. Their clip lifts "Body" from 0 to 1 in one second, so its
 * height reads directly as the fraction of the current pass. Parameters set between frames take
 * effect on transitions when the next frame runs.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "AnimTestSupport.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneLoader.h"
#include "util/Errors.h"

namespace engine::anim::testing {
namespace {

// Conditions within one transition must all hold, while separate transitions between the same two
// states act as alternatives: Run returns to Idle either when IsRunning is false or when Speed is
// below 0.1. Transitions from "*" apply in whatever state the animator is. Stagger leaves on any
// Place but 0, so a test needs a negative Place to get to Run without also matching Win or Lose.
const char* RunnerController = R"({
  "parameters": [
    {"name": "Speed", "type": "Float", "default": 1},
    {"name": "IsRunning", "type": "Bool"},
    {"name": "IsFalling", "type": "Bool"},
    {"name": "Place", "type": "Int"},
    {"name": "Jump", "type": "Trigger"},
    {"name": "Hit", "type": "Trigger"}
  ],
  "defaultState": "Idle",
  "states": [
    {"name": "Idle"},
    {"name": "Run", "clip": "anim/Run", "speedParameter": "Speed"},
    {"name": "Jump", "clip": "anim/Jump"},
    {"name": "Fall"},
    {"name": "Stagger"},
    {"name": "Win"},
    {"name": "Lose"}
  ],
  "transitions": [
    {"from": "*", "to": "Fall", "conditions": [{"parameter": "IsFalling", "mode": "True"}]},
    {"from": "*", "to": "Win", "conditions": [{"parameter": "Place", "mode": "Equals", "value": 1}]},
    {"from": "*", "to": "Lose", "conditions": [{"parameter": "Place", "mode": "Greater", "value": 1}]},
    {"from": "Fall", "to": "Idle", "conditions": [{"parameter": "IsFalling", "mode": "False"}]},
    {"from": "Idle", "to": "Run", "conditions": [{"parameter": "IsRunning", "mode": "True"},
                                                 {"parameter": "Speed", "mode": "Greater", "value": 0.1}]},
    {"from": "Run", "to": "Idle", "conditions": [{"parameter": "IsRunning", "mode": "False"}]},
    {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "Less", "value": 0.1}]},
    {"from": "Run", "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "Trigger"}]},
    {"from": "Run", "to": "Stagger", "conditions": [{"parameter": "Hit", "mode": "Trigger"}]},
    {"from": "Jump", "to": "Run", "exitTime": 1},
    {"from": "Stagger", "to": "Run", "conditions": [{"parameter": "Place", "mode": "NotEquals", "value": 0}]}
  ]
})";

// A looping 1 s clip raising "Body" from 0 to 1, with move events at 0 and 0.5 s.
const char* RunClip = R"({
  "duration": 1, "loop": true,
  "curves": [{"path": "Body", "property": "LocalPosition",
              "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 1, 0]}]}],
  "events": [{"time": 0, "method": "OnStartMove"}, {"time": 0.5, "method": "OnStopMove"}]
})";

// Has no curves or events and serves only for its length: two frames of 250 ms reach the end,
// which is what the exit time of 1 on the way from Jump to Run waits for.
const char* JumpClip = R"({"duration": 0.5})";

// The full state machine on a "Runner" with a "Body" child. The clip's events go to the
// `EventCounter` on the animator's own object.
struct RunnerScene : AnimScene {
    // The files come first because adding the animator loads the controller and its clips at once;
    // tests can therefore read the current state before any frame has run.
    explicit RunnerScene(int frameMs = 250) : AnimScene(frameMs) {
        WriteText("anim/Runner", RunnerController);
        WriteText("anim/Run", RunClip);
        WriteText("anim/Jump", JumpClip);
        body = &Create("Body", &runner.GetTransform());
        events = &runner.AddComponent<EventCounter>();
        animator = &runner.AddComponent<Animator>("anim/Runner");
    }

    float BodyHeight() const { return body->GetTransform().LocalPosition().y; }

    GameObject& runner = Create("Runner");
    GameObject* body = nullptr;
    EventCounter* events = nullptr;
    Animator* animator = nullptr;
};

// No frame runs here, so no transition can consume the trigger or react to IsFalling. What is read
// back is just what was stored.
TEST(Animator, ParametersStartAtTheirDefaultsAndKeepWhatIsSet) {
    RunnerScene scene;
    Animator& animator = *scene.animator;
    ASSERT_TRUE(animator.HasController());
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(animator.GetFloat("Speed"), 1.0f);
    EXPECT_FALSE(animator.GetBool("IsRunning"));
    EXPECT_EQ(animator.GetInteger("Place"), 0);

    animator.SetFloat("Speed", 2.5f);
    animator.SetBool("IsFalling", true);
    animator.SetInteger("Place", -4);
    animator.SetTrigger("Hit");
    EXPECT_FLOAT_EQ(animator.GetFloat("Speed"), 2.5f);
    EXPECT_TRUE(animator.GetBool("IsFalling"));
    EXPECT_EQ(animator.GetInteger("Place"), -4);
    EXPECT_TRUE(animator.IsTriggerSet("Hit"));
    animator.ResetTrigger("Hit");
    EXPECT_FALSE(animator.IsTriggerSet("Hit"));
}

// A wrong name and a wrong type both raise, for getters and setters alike. There is no conversion
// between types: a trigger cannot be read as a Bool, nor an Int written to a Float.
TEST(Animator, UnknownOrMistypedParametersRaiseWithTheName) {
    RunnerScene scene;
    Animator& animator = *scene.animator;
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { animator.SetBool("IsFlying", true); }, "no parameter 'IsFlying'"},
        {[&] { (void)animator.GetFloat("Velocity"); }, "no parameter 'Velocity'"},
        {[&] { animator.SetTrigger("Dance"); }, "no parameter 'Dance'"},
        {[&] { animator.SetInteger("Speed", 1); }, "'Speed' of 'anim/Runner' is a Float, not a Int"},
        {[&] { (void)animator.GetBool("Jump"); }, "'Jump' of 'anim/Runner' is a Trigger, not a Bool"},
        {[&] { animator.SetFloat("IsRunning", 1.0f); }, "'IsRunning' of 'anim/Runner' is a Bool, not a Float"},
        {[&] { animator.Play("Swim"); }, "no state 'Swim'"},
    };
    // Only `ArgumentException` is expected; another type would escape and end the test. A call
    // that raises nothing is recorded and the loop goes on.
    for (const auto& [call, expected] : cases) {
        try {
            call();
            ADD_FAILURE() << "no error for " << expected;
        } catch (const util::ArgumentException& error) {
            EXPECT_NE(error.Message().find(expected), std::string::npos) << error.what();
        }
    }
}

// Each case starts in `from`, changes parameters and runs a single frame, so at most the first
// step out of that state is seen.
TEST(Animator, TransitionsFollowTheirConditions) {
    struct Case {
        const char* from;
        std::function<void(Animator&)> set;
        const char* expected;
    };
    // Cases that start in Run set IsRunning, except the one that tests its absence, as Run would
    // otherwise go to Idle for that reason alone. With Speed at 0.05 Idle does not enter Run
    // although IsRunning is true, and Run falls back to Idle. From Jump, one frame covers only
    // half of the clip, so the exit time cannot interfere with the move to Fall.
    const std::vector<Case> cases = {
        {"Idle", [](Animator&) {}, "Idle"},
        {"Idle", [](Animator& a) { a.SetBool("IsRunning", true); }, "Run"},
        {"Idle", [](Animator& a) { a.SetBool("IsRunning", true), a.SetFloat("Speed", 0.05f); }, "Idle"},
        {"Run", [](Animator& a) { a.SetBool("IsRunning", true), a.SetFloat("Speed", 0.05f); }, "Idle"},
        {"Run", [](Animator& a) { a.SetBool("IsRunning", false); }, "Idle"},
        {"Run", [](Animator& a) { a.SetBool("IsRunning", true), a.SetTrigger("Jump"); }, "Jump"},
        {"Run", [](Animator& a) { a.SetBool("IsRunning", true), a.SetTrigger("Hit"); }, "Stagger"},
        {"Idle", [](Animator& a) { a.SetTrigger("Jump"); }, "Idle"},
        {"Run", [](Animator& a) { a.SetBool("IsRunning", true), a.SetBool("IsFalling", true); }, "Fall"},
        {"Jump", [](Animator& a) { a.SetBool("IsFalling", true); }, "Fall"},
        {"Fall", [](Animator& a) { a.SetBool("IsFalling", true); }, "Fall"},
        {"Fall", [](Animator&) {}, "Idle"},
        {"Run", [](Animator& a) { a.SetBool("IsRunning", true), a.SetInteger("Place", 1); }, "Win"},
        {"Idle", [](Animator& a) { a.SetInteger("Place", 5); }, "Lose"},
        {"Stagger", [](Animator& a) { a.SetBool("IsRunning", true), a.SetInteger("Place", -1); }, "Run"},
        {"Stagger", [](Animator& a) { a.SetBool("IsRunning", true); }, "Stagger"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A new scene for each case, so that no parameter, trigger or clip time carries over from
        // the one before.
        RunnerScene scene;
        scene.animator->Play(cases[i].from);
        cases[i].set(*scene.animator);
        scene.engine.RunFrame();
        EXPECT_EQ(scene.animator->CurrentStateName(), cases[i].expected) << "case " << i << " from " << cases[i].from;
        EXPECT_TRUE(scene.animator->IsInState(cases[i].expected));
    }
}

// A trigger stays set until a transition that tests it is taken or it is reset by hand.
TEST(Animator, ATakenTransitionConsumesItsTriggerAndAnUntestedOneStays) {
    RunnerScene scene;
    Animator& animator = *scene.animator;
    animator.SetTrigger("Jump");
    scene.engine.RunFrames(3);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_TRUE(animator.IsTriggerSet("Jump")) << "no transition out of Idle tests it";
    // Left set, the trigger would fire as soon as Run tests it, and the jump below would no longer
    // be due to the trigger set while in Run.
    animator.ResetTrigger("Jump");

    // Stays true for the rest of the test, since Run would otherwise drop to Idle after the jump
    // and hide whether a second jump happens.
    animator.SetBool("IsRunning", true);
    scene.engine.RunFrame();
    ASSERT_EQ(animator.CurrentStateName(), "Run");
    animator.SetTrigger("Jump");
    scene.engine.RunFrame();
    EXPECT_EQ(animator.CurrentStateName(), "Jump");
    EXPECT_FALSE(animator.IsTriggerSet("Jump"));
    // The frame that enters a state plays its first 0.25 s; the next reaches the end of the 0.5 s
    // jump, and the one after takes the exit-time transition back.
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 0.5f);
    scene.engine.RunFrame();
    EXPECT_EQ(animator.CurrentStateName(), "Jump");
    EXPECT_FLOAT_EQ(animator.NormalizedTime(), 1.0f);
    scene.engine.RunFrame();
    EXPECT_EQ(animator.CurrentStateName(), "Run");
    scene.engine.RunFrames(2);
    EXPECT_EQ(animator.CurrentStateName(), "Run") << "the consumed trigger does not jump again";
}

// Speed changes apply from the next frame on and do not rescale the time already played.
TEST(Animator, TheSpeedParameterScalesALoopingClip) {
    RunnerScene scene;
    Animator& animator = *scene.animator;
    animator.Play("Run");
    // Without this the first frame would leave Run for Idle. The speeds used also stay above 0.1,
    // below which another transition leads there.
    animator.SetBool("IsRunning", true);
    animator.SetFloat("Speed", 0.5f);
    scene.engine.RunFrames(2);  // 0.5 s at half speed
    EXPECT_NEAR(scene.BodyHeight(), 0.25f, 1e-5f);
    animator.SetFloat("Speed", 2.0f);
    scene.engine.RunFrame();
    // One frame at double speed adds 0.5 to the 0.25 reached before.
    EXPECT_NEAR(scene.BodyHeight(), 0.75f, 1e-5f);
    scene.engine.RunFrame();  // 1.25 passes: wrapped round to a quarter
    EXPECT_NEAR(scene.BodyHeight(), 0.25f, 1e-5f);
    // The normalized time goes on counting whole passes, while the pose uses only its fraction:
    // 1.25 here against a height of 0.25.
    EXPECT_NEAR(animator.NormalizedTime(), 1.25f, 1e-5f);
}

/// A moving platform: one looping state whose speed is the "Speed" parameter.
struct PlatformScene : AnimScene {
    // `clip` replaces the movement clip, so a test can bring its own events. The controller has no
    // transitions, so a Speed of 0 holds the state, where the runner's controller would leave Run
    // for Idle.
    explicit PlatformScene(int frameMs = 250, const char* clip = RunClip) : AnimScene(frameMs) {
        WriteText("anim/Platform", R"({
          "parameters": [{"name": "Speed", "type": "Float", "default": 1}],
          "states": [{"name": "Move", "clip": "anim/PlatformMove", "speed": 1, "speedParameter": "Speed"}]
        })");
        WriteText("anim/PlatformMove", clip);
        body = &Create("Body", &platform.GetTransform());
        events = &platform.AddComponent<EventCounter>();
        animator = &platform.AddComponent<Animator>("anim/Platform");
    }

    float BodyHeight() const { return body->GetTransform().LocalPosition().y; }

    GameObject& platform = Create("Platform");
    GameObject* body = nullptr;
    EventCounter* events = nullptr;
    Animator* animator = nullptr;
};

// Holding is not the same as stopping: ten frames at speed 0 change neither pose nor time, and the
// next frame at speed 1 goes on from 0.25 to 0.5.
TEST(Animator, ASpeedOfZeroHoldsTheClip) {
    PlatformScene scene;
    EXPECT_EQ(scene.animator->CurrentStateName(), "Move") << "the first state is the default";
    scene.engine.RunFrame();
    EXPECT_NEAR(scene.BodyHeight(), 0.25f, 1e-5f);
    scene.animator->SetFloat("Speed", 0.0f);
    scene.engine.RunFrames(10);
    EXPECT_NEAR(scene.BodyHeight(), 0.25f, 1e-5f);
    EXPECT_NEAR(scene.animator->NormalizedTime(), 0.25f, 1e-5f);
    EXPECT_EQ(scene.events->Count("OnStopMove"), 0) << "a held clip passes no events";
    scene.animator->SetFloat("Speed", 1.0f);
    scene.engine.RunFrame();
    EXPECT_NEAR(scene.BodyHeight(), 0.5f, 1e-5f);
}

// The clip is stopped at 0.25 s, short of the event at 0.5 s. Had time leaked through the ten
// paused frames, that event would have been counted already.
TEST(Animator, APauseHoldsTheClipAndItsEventsAndATimeScaleSlowsIt) {
    PlatformScene scene;
    scene.engine.RunFrame();
    ASSERT_NEAR(scene.BodyHeight(), 0.25f, 1e-5f);
    scene.engine.SetApplicationPaused(true);
    scene.engine.RunFrames(10);
    EXPECT_NEAR(scene.BodyHeight(), 0.25f, 1e-5f);
    EXPECT_EQ(scene.events->Count("OnStopMove"), 0) << "a paused clip passes no events";
    scene.engine.SetApplicationPaused(false);
    scene.engine.RunFrame();
    EXPECT_NEAR(scene.BodyHeight(), 0.5f, 1e-5f) << "it goes on from where it stopped";
    // The frame after the pause lands exactly on 0.5 s and passes the event once.
    EXPECT_EQ(scene.events->Count("OnStopMove"), 1);
    scene.engine.SetTimeScale(0.5f);
    scene.engine.RunFrames(2);
    // Each frame adds 0.25 * 0.5 = 0.125 s, so two of them take the height from 0.5 to 0.75.
    EXPECT_NEAR(scene.BodyHeight(), 0.75f, 1e-5f) << "two frames at half speed play one frame's worth";
}

// Checks that the number of events depends on the time played and not on how it is cut into
// frames.
TEST(Animator, EventsFireOncePerPassOfTheirTime) {
    struct Case {
        int frameMs;
        int frames;
        int starts;  // the event at 0 s: at the start and at every wrap
        int stops;   // the event at 0.5 s
    };
    // 250 ms frames land exactly on the event times; 20 ms frames (2.98 s) fall between them.
    for (const Case& c : {Case{250, 12, 4, 3}, Case{20, 149, 3, 3}, Case{1000, 3, 4, 3}, Case{250, 1, 1, 0}}) {
        PlatformScene scene(c.frameMs);
        scene.engine.RunFrames(c.frames);
        EXPECT_EQ(scene.events->Count("OnStartMove"), c.starts) << c.frameMs << " ms x " << c.frames;
        EXPECT_EQ(scene.events->Count("OnStopMove"), c.stops) << c.frameMs << " ms x " << c.frames;
    }
}

// A receiver's return value decides only about the warning, not about who else gets the event:
// both counters receive each one.
TEST(Animator, EventsGoToEveryReceiverAndAnUnhandledOneWarns) {
    PlatformScene scene(250, R"({"duration": 1, "loop": true,
        "events": [{"time": 0.5, "method": "OnStopMove"}, {"time": 0.75, "method": "OnSparkle"}]})");
    EventCounter& second = scene.platform.AddComponent<EventCounter>();
    second.Handles.clear();  // takes the events without handling them
    LogCapture log;
    scene.engine.RunFrames(8);  // two passes
    EXPECT_EQ(scene.events->Count("OnStopMove"), 2);
    EXPECT_EQ(second.Count("OnStopMove"), 2);
    EXPECT_EQ(second.Count("OnSparkle"), 2);
    // One warning for each firing, not for each receiver: two receivers over two passes would
    // otherwise give 4.
    EXPECT_EQ(log.Warnings("'OnSparkle'"), 2);
    EXPECT_EQ(log.Warnings("'OnStopMove'"), 0) << "one receiver handled it";
    // The same two lines again, searched by object name, so nothing else was warned about this
    // object.
    EXPECT_EQ(log.Warnings("'Platform'"), 2) << "the warning names the object";
}

// A load failure does not escape from adding the component. It is logged, and the animator stays
// on its object without a controller.
TEST(Animator, AControllerThatCannotBeReadLeavesTheAnimatorWithout) {
    AnimScene scene;
    LogCapture log;
    Animator& animator = scene.Create("Runner").AddComponent<Animator>("anim/Missing");
    EXPECT_FALSE(animator.HasController());
    EXPECT_FALSE(log.lines.empty()) << "the failing Awake is logged";
    // Without a controller, use of the animator raises `InvalidOperationException`, not the
    // `ArgumentException` that a wrong name gives when there is one.
    EXPECT_THROW((void)animator.CurrentStateName(), util::InvalidOperationException);
    EXPECT_THROW(animator.SetBool("IsRunning", true), util::InvalidOperationException);
    scene.engine.RunFrame();  // and the frame goes on
}

TEST(Animator, ScenesNameTheAnimatorAndItsController) {
    // Has to come before the scene is loaded, because the document refers to the component by the
    // type string "Animator".
    RegisterAnimComponents();
    RegisterAnimComponents();  // a second call is harmless
    // Supplies the engine and the controller and clip files; its own platform plays along but is
    // not checked.
    PlatformScene scene;
    const Json document = Json::parse(R"({"objects": [{"name": "Gate", "components": [
        {"type": "Animator", "fields": {"Controller": "anim/Platform"}}],
        "children": [{"name": "Body"}]}]})");
    // The Controller field must be filled in before the animator loads it; that this works shows
    // in the current state, which can be read right after loading with no frame run.
    GameObject& gate = *SceneLoader(scene.engine.GetWorld()).LoadObjects(document, "test").front();
    Animator* animator = gate.GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->CurrentStateName(), "Move");
    scene.engine.RunFrames(2);
    // Two frames of 250 ms reach the middle of the clip. The curve's path finds the "Body" that
    // the document lists as a child of the gate.
    EXPECT_NEAR(gate.GetTransform().Find("Body")->LocalPosition().y, 0.5f, 1e-5f);
}

}  // namespace
}  // namespace engine::anim::testing
