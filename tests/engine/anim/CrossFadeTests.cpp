#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <glm/gtc/epsilon.hpp>

#include "AnimTestSupport.h"
#include "engine/anim/AnimationFileException.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "util/Errors.h"

namespace engine::anim::testing {
namespace {

// "Sway" moves the body along x at one unit a second and fires "OnStartMove" at 1 s; "Lift" holds
// it at (0, 2, 0), turned a quarter round y (written as the negated quaternion, so only the
// shorter slerp gives 45 degrees halfway), with the tint's alpha at 1 and an "OnStopMove" at 0.25 s.
const char* SwayClip = R"({"duration": 4, "curves": [
    {"path": "Body", "property": "LocalPosition",
     "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 4, "value": [4, 0, 0]}]}],
    "events": [{"time": 1, "method": "OnStartMove"}]})";
const char* LiftClip = R"({"duration": 1, "loop": true, "curves": [
    {"path": "Body", "property": "LocalPosition", "keys": [{"time": 0, "value": [0, 2, 0]}]},
    {"path": "Body", "property": "LocalRotation", "keys": [{"time": 0, "value": [0, -0.70710678, 0, -0.70710678]}]},
    {"path": "Body", "property": "Alpha", "keys": [{"time": 0, "value": 1}]}],
    "events": [{"time": 0.25, "method": "OnStopMove"}]})";

/// A body swaying in the default state, lifted by the "Up" parameter with a fade of `fade` seconds
/// and let down again with a fade of half a second.
struct FadeScene : AnimScene {
    explicit FadeScene(int frameMs = 250, float fade = 1.0f) : AnimScene(frameMs) {
        const std::string fadeText = std::to_string(fade);
        WriteText("anim/Fader", R"({"parameters": [{"name": "Up", "type": "Bool"}],
            "states": [{"name": "Sway", "clip": "anim/Sway"}, {"name": "Lift", "clip": "anim/Lift"}],
            "transitions": [
              {"from": "Sway", "to": "Lift", "fadeDuration": )" + fadeText + R"(,
               "conditions": [{"parameter": "Up", "mode": "True"}]},
              {"from": "Lift", "to": "Sway", "fadeDuration": 0.5,
               "conditions": [{"parameter": "Up", "mode": "False"}]}]})");
        WriteText("anim/Sway", SwayClip);
        WriteText("anim/Lift", LiftClip);
        body = &Create("Body", &root.GetTransform());
        tinted = &body->AddComponent<Tinted>();
        tinted->Alpha = 0.2f;
        events = &root.AddComponent<EventCounter>();
        animator = &root.AddComponent<Animator>("anim/Fader");
    }

    Vector3 Position() const { return body->GetTransform().LocalPosition(); }
    /// Where the body's rotation turns the z axis.
    Vector3 Facing() const { return body->GetTransform().LocalRotation() * Vector3(0, 0, 1); }

    GameObject& root = Create("Runner");
    GameObject* body = nullptr;
    Tinted* tinted = nullptr;
    EventCounter* events = nullptr;
    Animator* animator = nullptr;
};

bool Near(const Vector3& a, const Vector3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

TEST(CrossFade, HalfwayThePoseLiesBetweenBothClipsWhichBothAdvance) {
    FadeScene scene;
    scene.engine.RunFrames(2);  // swayed to x = 0.5
    scene.animator->SetBool("Up", true);
    scene.engine.RunFrame();  // into the fade: a quarter of it, the sway at 0.75 s
    EXPECT_EQ(scene.animator->CurrentStateName(), "Lift") << "the state entered is current from the start";
    EXPECT_TRUE(scene.animator->IsFading());
    EXPECT_TRUE(Near(scene.Position(), glm::mix(Vector3(0.75f, 0, 0), Vector3(0, 2, 0), 0.25f)));

    scene.engine.RunFrame();  // halfway: the sway at 1 s, so its pose is (1, 0, 0)
    EXPECT_TRUE(Near(scene.Position(), Vector3(0.5f, 1.0f, 0))) << "the mean of both clips, the one left still moving";
    const float half = std::sin(glm::radians(45.0f));
    EXPECT_TRUE(Near(scene.Facing(), Vector3(half, 0, half))) << "45 degrees: the shorter way to a quarter turn";
    EXPECT_NEAR(scene.tinted->Alpha, 0.6f, 1e-5f)
        << "a channel only the clip entered drives fades from its start value";
    EXPECT_NEAR(glm::length(scene.body->GetTransform().LocalRotation()), 1.0f, 1e-5f);

    scene.engine.RunFrames(2);  // the end of the fade
    EXPECT_FALSE(scene.animator->IsFading());
    EXPECT_TRUE(Near(scene.Position(), Vector3(0, 2, 0)));
    EXPECT_TRUE(Near(scene.Facing(), Vector3(1, 0, 0)));
    EXPECT_NEAR(scene.tinted->Alpha, 1.0f, 1e-5f);

    // Only the state entered fires: the sway passed its 1 s event during the fade.
    EXPECT_EQ(scene.events->Count("OnStartMove"), 0);
    EXPECT_EQ(scene.events->Count("OnStopMove"), 1);
}

/// The largest change of the body's position from one frame to the next over `frames` frames.
float LargestStep(FadeScene& scene, int frames) {
    float largest = 0.0f;
    Vector3 last = scene.Position();
    for (int i = 0; i < frames; ++i) {
        scene.engine.RunFrame();
        largest = std::max(largest, glm::distance(last, scene.Position()));
        last = scene.Position();
    }
    return largest;
}

TEST(CrossFade, NothingJumpsAtTheStartOrTheEndWhereACutDoes) {
    // 50 ms frames: the sway moves 0.05 a frame; a fade of 1 s moves at most about
    // 0.05 + 2.5 / 20 a frame; a cut jumps the whole distance of 2 and more.
    struct Case {
        const char* name;
        float fade;
        std::function<void(Animator&)> start;
        float atMost;
        float atLeast;
    };
    const std::vector<Case> cases = {
        {"a transition's fade", 1.0f, [](Animator& a) { a.SetBool("Up", true); }, 0.2f, 0.0f},
        {"CrossFade", 0.0f, [](Animator& a) { a.SetBool("Up", true), a.CrossFade("Lift", 1.0f); }, 0.2f, 0.0f},
        {"a transition's cut", 0.0f, [](Animator& a) { a.SetBool("Up", true); }, 100.0f, 2.0f},
        {"Play", 1.0f, [](Animator& a) { a.SetBool("Up", true), a.Play("Lift"); }, 100.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FadeScene scene(50, c.fade);
        scene.engine.RunFrames(10);
        c.start(*scene.animator);
        const float largest = LargestStep(scene, 30);  // through the fade and past its end
        EXPECT_LE(largest, c.atMost);
        EXPECT_GE(largest, c.atLeast);
        EXPECT_TRUE(Near(scene.Position(), Vector3(0, 2, 0)));
    }
}

TEST(CrossFade, ASwitchDuringAFadeStartsFromTheBlendedPose) {
    FadeScene scene;
    scene.engine.RunFrames(2);
    scene.animator->SetBool("Up", true);
    scene.engine.RunFrames(2);  // halfway into the lift: (0.5, 1, 0)
    ASSERT_TRUE(Near(scene.Position(), Vector3(0.5f, 1.0f, 0)));
    scene.animator->SetBool("Up", false);
    scene.engine.RunFrame();  // back to a fresh sway (0.25 s in) over 0.5 s: half of that fade
    EXPECT_EQ(scene.animator->CurrentStateName(), "Sway");
    EXPECT_TRUE(Near(scene.Position(), glm::mix(Vector3(0.5f, 1.0f, 0), Vector3(0.25f, 0, 0), 0.5f)));
    // Channels the sway does not drive keep the blended values of the moment it was entered.
    const float half = std::sin(glm::radians(45.0f));
    EXPECT_NEAR(scene.tinted->Alpha, 0.6f, 1e-5f);
    EXPECT_TRUE(Near(scene.Facing(), Vector3(half, 0, half)));
    scene.engine.RunFrame();
    EXPECT_FALSE(scene.animator->IsFading());
    EXPECT_TRUE(Near(scene.Position(), Vector3(0.5f, 0, 0)));
    EXPECT_NEAR(scene.tinted->Alpha, 0.6f, 1e-5f);
    EXPECT_TRUE(Near(scene.Facing(), Vector3(half, 0, half)));
}

TEST(CrossFade, PlayDuringAFadeCutsToItsState) {
    FadeScene scene;
    scene.animator->CrossFade("Lift", 1.0f);
    scene.engine.RunFrame();
    ASSERT_TRUE(scene.animator->IsFading());
    scene.animator->SetBool("Up", true);
    scene.animator->Play("Lift");
    EXPECT_FALSE(scene.animator->IsFading());
    scene.engine.RunFrame();
    EXPECT_TRUE(Near(scene.Position(), Vector3(0, 2, 0)));
    EXPECT_THROW(scene.animator->CrossFade("Swim", 1.0f), util::ArgumentException);
}

TEST(CrossFade, ControllerFilesGiveEachTransitionItsFade) {
    const auto parse = [](const std::string& transition) {
        return AnimatorController::Parse(
            Json::parse(R"({"states": [{"name": "Idle"}, {"name": "Run"}], "transitions": [)" + transition + "]}"),
            "anim/Fades");
    };
    const auto fade = [&](const std::string& transition) { return parse(transition).Transitions[0].FadeDuration; };
    EXPECT_FLOAT_EQ(fade(R"({"from": "Idle", "to": "Run", "exitTime": 1, "fadeDuration": 0.25})"), 0.25f);
    EXPECT_FLOAT_EQ(fade(R"({"from": "Idle", "to": "Run", "exitTime": 1})"), 0.0f)
        << "a cut when left out";
    for (const char* bad : {R"({"from": "Idle", "to": "Run", "exitTime": 1, "fadeDuration": -0.1})",
                            R"({"from": "Idle", "to": "Run", "exitTime": 1, "fadeDuration": 1e39})",
                            R"({"from": "Idle", "to": "Run", "exitTime": 1, "fadeDuration": "slow"})"}) {
        SCOPED_TRACE(bad);
        try {
            (void)parse(bad);
            ADD_FAILURE() << "parsed";
        } catch (const AnimationFileException& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("transitions[0]: fadeDuration: "), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace engine::anim::testing
