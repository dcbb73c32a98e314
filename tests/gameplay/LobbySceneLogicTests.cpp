/*
 * Drives a running lobby through its play and refresh buttons and checks what follows in the
 * scene, the log and the configuration. A shared fixture looks objects up by name in the live
 * world and presses buttons from inside a frame; two parameterized suites build on it. One waits
 * for the chosen level's race scene after play. The other points the configuration endpoints at a
 * local server or a closed port, waits in real time for the download to end, then follows the
 * indicator in game time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>

#include "SceneLogicTestSupport.h"
#include "config/ConfigEndpoints.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/LobbySceneLogic.h"
#include "support/ClosedPort.h"
#include "support/LoopbackServer.h"

namespace gameplay::testing {
namespace {

using ::testing::IsEmpty;

/// Presses a button in its per-frame step, as the window's input does inside a frame.
class PressButtonInFrame : public engine::Component {
public:
    engine::ui::Button* Button = nullptr;
    void Update() override {
        // The pointer is cleared before the press, so a presser that stays in the world fires once
        // and does nothing in later frames.
        if (engine::ui::Button* button = std::exchange(Button, nullptr)) button->Press();
    }
};

class LobbySceneLogicTest : public SceneLogicWorld {
protected:
    /// The object named `name` of the lobby.
    engine::GameObject& Named(const std::string& name) {
        // The search goes from components to their owners and has to reach inactive objects too,
        // because InputBlocker starts inactive and is looked up here.
        for (auto* component : _engine.GetWorld().FindObjectsOfType<engine::Component>()) {
            engine::GameObject& object = component->Owner();
            if (object.Name() == name && !object.IsDestroyed()) return object;
        }
        throw std::runtime_error("no object " + name);
    }
    /// Presses the button on the object `name` during the next frame.
    void Press(const std::string& name) {
        // The right side of the assignment is evaluated first, so an unknown name throws before a
        // presser is added.
        _engine.GetWorld().CreateObject("Presser").AddComponent<PressButtonInFrame>().Button =
            Named(name).GetComponent<engine::ui::Button>();
        _engine.RunFrames(1);
    }
};

class LobbyPlayTest : public LobbySceneLogicTest, public ::testing::WithParamInterface<progression::ScenesEnum> {};

TEST_P(LobbyPlayTest, PlayStartsTheRaceOfTheCurrentLevel) {
    const std::string scene = progression::SceneName(GetParam());
    Start({}, progression::ScenesEnum::LobbyScene, GetParam());
    ASSERT_NE(Live<LobbySceneLogic>(), nullptr);
    Press("PlayButton");
    RunUntilScene(scene);
    ASSERT_NE(Live<GameSceneLogic>(), nullptr);
    EXPECT_TRUE(Live<GameSceneLogic>()->RaceTask().has_value()) << "the race runs in the level's scene";
    EXPECT_THAT(Errors(), IsEmpty());
}

// Level_one comes from a fresh preference store, with no level stored before the game started.
INSTANTIATE_TEST_SUITE_P(Levels, LobbyPlayTest,
                         ::testing::Values(progression::ScenesEnum::Level_one, progression::ScenesEnum::Level_two),
                         [](const auto& info) { return progression::SceneName(info.param); });

struct RefreshCase {
    const char* name;
    bool reachable;
    engine::Color color;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const RefreshCase& refresh, std::ostream* out) { *out << refresh.name; }
};

class LobbyRefreshTest : public LobbySceneLogicTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(LobbyRefreshTest, TheLobbyIsBlockedUntilTheIndicatorShowsTheOutcome) {
    const RefreshCase& refresh = GetParam();
    testsupport::LoopbackServer server;
    std::string served;
    // The handler runs on a server thread and reads `served` when a request arrives, so the text
    // can be set after the server starts but must be complete before the refresh is pressed.
    server.Server().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(served, "application/json");
    });
    server.Server().set_keep_alive_max_count(1);  // no connection left open to wait for at the end
    ASSERT_TRUE(server.Start());
    config::ConfigEndpoints endpoints;
    // Both endpoints get the same address, so the outcome does not depend on which one is used.
    // The failing case stays on loopback as well and needs no outside network.
    endpoints.Development =
        refresh.reachable ? server.Url("") : "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
    endpoints.Production = endpoints.Development;
    const config::ConfigEndpoints::Scope endpointsScope(endpoints);

    // The indicator is a screen object: its rectangle places it, not its transform's position.
    _folder.Write("assets/scenes/LobbyScene.json", R"({"objects":[
        {"name":"DIService","components":[{"type":"DIService"}]},
        {"name":"PlayButton","components":[{"type":"Button","id":"play"}]},
        {"name":"RefreshButton","components":[{"type":"Button","id":"refresh"}]},
        {"id":"blocker","name":"InputBlocker","active":false,"components":[{"type":"Image"}]},
        {"name":"Strobber","position":[5,5,0],"components":[{"type":"RectTransform",
            "fields":{"AnchoredPosition":[30,40]}},{"type":"Image","id":"strobber"}]},
        {"name":"Logic","components":[{"type":"LobbySceneLogic","fields":{"_playButton":"play",
            "_refreshConfigsButton":"refresh","_inputBloker":"blocker","_strobber":"strobber"}}]}]})");
    Start({}, progression::ScenesEnum::LobbyScene, progression::ScenesEnum::Level_one);
    // The server answers with the built-in configuration, its bot tags changed.
    served = _resources.LoadText("config");
    // The configuration is JSON held inside a JSON string, so its quotes appear in the text as
    // backslash and quote, and the marker has to include those backslashes.
    const std::string marker = "\\\"BotTags\\\":[\\\"Ann\\\"";
    ASSERT_NE(served.find(marker), std::string::npos);
    served.replace(served.find(marker), marker.size(), "\\\"BotTags\\\":[\\\"Zed\\\"");

    engine::GameObject& blocker = Named("InputBlocker");
    auto& strobber = *Named("Strobber").GetComponent<engine::ui::Image>();
    // A grey colour and a 40 degree turn differ from what the refresh should set, so the later
    // checks cannot pass on values left untouched.
    strobber.Color = {0.2f, 0.2f, 0.2f, 1.0f};
    strobber.GetTransform().SetLocalRotation(engine::EulerDegrees({0.0f, 0.0f, 40.0f}));
    Press("RefreshButton");
    EXPECT_TRUE(blocker.ActiveSelf());
    EXPECT_EQ(strobber.Color, (engine::Color{1.0f, 1.0f, 1.0f, 1.0f})) << "white while the download runs";
    auto& rect = *Named("Strobber").GetComponent<engine::ui::RectTransform>();
    EXPECT_NE(rect.AnchoredPosition, engine::Vector2(30.0f, 40.0f)) << "the shake moves the indicator on the screen";
    // The shake may move each axis by up to its strength, so the farthest point is the diagonal,
    // strength times the square root of two, plus a small rounding allowance.
    EXPECT_LE(glm::length(rect.AnchoredPosition - engine::Vector2(30.0f, 40.0f)),
              LobbySceneLogic::ShakeStrength * std::sqrt(2.0f) + 1e-3f);

    // Frames run until the download has ended (on the real clock: the server is on loopback).
    const auto ended = [&] {
        for (const std::string& line : _log->Messages()) {
            if (line.starts_with("Recieved configs:") || line.starts_with("Update configs failed")) return true;
        }
        // Simulated frames do not wait for the real download, so each unsuccessful check gives the
        // server a millisecond; 5'000 of them allow at least five real seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return false;
    };
    ASSERT_TRUE(_engine.RunUntil(ended, 5'000));
    EXPECT_TRUE(blocker.ActiveSelf());
    EXPECT_EQ(strobber.GetTransform().LocalPosition(), engine::Vector3(5.0f, 5.0f, 0.0f))
        << "the shake jumped to its end";
    EXPECT_EQ(rect.AnchoredPosition, engine::Vector2(30.0f, 40.0f)) << "the rectangle is back where it was";

    // Then 0.3 s of turning back, 1 s of colour and 1 s of waiting.
    RunSeconds(0.15);
    // Counted from the end of the download, this is 0.15 s, halfway through the 0.3 s turn.
    EXPECT_GT(std::abs(glm::angle(strobber.GetTransform().LocalRotation())), 0.01f) << "still turning back";
    EXPECT_EQ(strobber.Color, (engine::Color{1.0f, 1.0f, 1.0f, 1.0f})) << "the colour waits for the turn";
    RunSeconds(0.2);
    EXPECT_NEAR(glm::angle(strobber.GetTransform().LocalRotation()), 0.0f, 1e-3f) << "turned back to no rotation";
    RunSeconds(0.85);
    // Now at 1.2 s; the colour change runs from 0.3 s to 1.3 s, so it is close to its end but not
    // there.
    EXPECT_NE(strobber.Color, refresh.color);
    RunSeconds(0.2);
    EXPECT_EQ(strobber.Color, refresh.color);
    EXPECT_TRUE(blocker.ActiveSelf()) << "still blocked for a second after the colour";
    RunSeconds(0.8);
    // At 2.2 s the wait, which lasts from 1.3 s to 2.3 s, is still on; the next step reaches 2.4 s
    // and passes its end.
    EXPECT_TRUE(blocker.ActiveSelf());
    RunSeconds(0.2);
    EXPECT_FALSE(blocker.ActiveSelf());
    // A successful download replaces the tags with the served ones, while a failed one keeps the
    // built-in list.
    EXPECT_EQ(_configs->CommonCollectionConfig->BotTags->front(), refresh.reachable ? "Zed" : "Ann");
    // The server stops before `served` is destroyed, since its handler holds a reference to that
    // string.
    server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LobbyRefreshTest,
                         ::testing::Values(RefreshCase{"Reachable", true, {0.0f, 1.0f, 0.0f, 1.0f}},
                                           RefreshCase{"NetworkOff", false, {1.0f, 0.0f, 0.0f, 1.0f}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gameplay::testing
