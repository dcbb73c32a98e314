// The race played in the window: the program's scenes drawn by the windowed loop on the
// simulated clock, with the player's input pushed into SDL's queue as a player's keys and mouse
// would send it, and the screens' buttons clicked at their places on the screen.

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Product.h"
#include "app/Program.h"
#include "app/window/ProgramWindowFixture.h"
#include "composition/Container.h"
#include "composition/DIService.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/PositionConstraint.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/RenderList.h"
#include "engine/sdl/Window.h"
#include "engine/sdl/WindowedLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/CameraController.h"
#include "gameplay/CountdownTimer.h"
#include "gameplay/GameSceneLogic.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/LobbySceneLogic.h"
#include "gameplay/LoseUI.h"
#include "gameplay/Place.h"
#include "gameplay/PlayerMoveController.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/Timer.h"
#include "gameplay/TrackObjects.h"
#include "gameplay/UserInputController.h"
#include "gameplay/WinUI.h"
#include "progression/PlayerModelService.h"
#include "progression/ScenesEnum.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace app {
namespace {

/// The program in its window, with the first scene loaded.
class RaceWindowTest : public ProgramWindowTest {
protected:
    RaceWindowTest() : ProgramWindowTest("ovandrel-race-window") {}

    /// The name of the scene loaded last (the level or the lobby).
    std::string ActiveScene() { return World().ActiveScene().Name(); }

    /// What the label at `path` under `screen`'s object says.
    static std::string TextOf(const engine::Component& screen, const char* path) {
        const engine::Transform* found = screen.GetTransform().Find(path);
        const auto* text = found ? found->Owner().GetComponent<engine::ui::Text>() : nullptr;
        EXPECT_NE(text, nullptr) << path;
        return text ? text->Content : std::string();
    }

    /// The game's configuration as the program loaded it.
    config::RemoteConfigsService& Configs() {
        return program->RootService()->RootContainer()->Locate<config::RemoteConfigsService>();
    }

    /// The screen settings of the configuration.
    const config::UIConfig& Ui() { return *Configs().CommonCollectionConfig->UIConfig; }

    /// Runs frames until a race of `level` has begun its countdown (its in-race screen shows).
    void WaitForCountdown(const std::string& level) {
        ASSERT_TRUE(RunUntil(
            [&] {
                auto* logic = Single<gameplay::GameSceneLogic>();
                auto* screen = Single<gameplay::GameplayUI>();
                return ActiveScene() == level && logic && logic->PlayerStickman() && screen &&
                       screen->Owner().ActiveInHierarchy();
            },
            600))
            << "no countdown of " << level << " in scene " << ActiveScene();
    }

    /// Whether the runners are let go: the countdown shows its last word.
    bool Started() {
        return TextOf(*Single<gameplay::CountdownTimer>(), "CountdownText") ==
               Configs().CommonCollectionConfig->CountdownTimerConfig->LastWord.value_or("");
    }

    /// Runs frames until the runners are let go.
    void WaitForStart() {
        ASSERT_TRUE(RunUntil([&] { return Started(); }, 600)) << "the race did not start";
    }

    engine::ui::FloatingJoystick& Joystick() { return *Single<gameplay::UserInputController>()->Joystick(); }
    gameplay::PlayerStickmanController& Player() { return *Single<gameplay::GameSceneLogic>()->PlayerStickman(); }
    engine::Vector3 PlayerPosition() { return Player().GetTransform().Position(); }
};

/// Where `world` shows in the view of `camera`, in normalised device coordinates (x right, y up).
engine::Vector2 Seen(const engine::render::CameraItem& camera, const engine::Vector3& world, float aspect) {
    const engine::Vector4 clip = camera.Projection(aspect) * camera.View() * engine::Vector4(world, 1.0f);
    return engine::Vector2(clip.x, clip.y) / clip.w;
}

TEST_F(RaceWindowTest, ThePlayButtonStartsTheLevelAndAfterTheCountdownKeysAndMouseSteerTheRunner) {
    ASSERT_TRUE(RunUntil([&] { return ShownButton("LobbyCanvas", "PlayButton") != nullptr; }, 300));
    EXPECT_EQ(ActiveScene(), "LobbyScene");
    Click(*ShownButton("LobbyCanvas", "PlayButton"));
    WaitForCountdown("Level_one");

    // The countdown counts down to the last word while W is held: the runner waits for the start.
    const auto& countdownConfig = *Configs().CommonCollectionConfig->CountdownTimerConfig;
    const int levelTime = Configs().LevelsCollectionConfig->GetById("Level_one")->LevelTime;
    auto& countdown = *Single<gameplay::CountdownTimer>();
    auto& timer = *Single<gameplay::Timer>();
    std::vector<std::string> counted{TextOf(countdown, "CountdownText")};
    std::vector<std::string> timed{TextOf(timer, "TimerText")};
    const auto note = [&] {
        if (const std::string now = TextOf(countdown, "CountdownText"); now != counted.back()) counted.push_back(now);
        if (const std::string now = TextOf(timer, "TimerText"); now != timed.back()) timed.push_back(now);
    };
    const engine::Vector3 atStart = PlayerPosition();
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    ASSERT_TRUE(RunUntil(
        [&] {
            note();
            return Started();
        },
        600));
    EXPECT_LT(glm::length(engine::Vector2(PlayerPosition().x - atStart.x, PlayerPosition().z - atStart.z)), 0.01f)
        << "the runner moved during the countdown";
    PushKey(SDL_KEYUP, SDL_SCANCODE_W);
    // The level time counts down from the start; the last word shows as the runners go.
    for (int i = 0; i < 150; ++i) {
        Frame();
        note();
    }
    std::vector<std::string> expectedCount;
    for (int n = countdownConfig.CountdownSeconds; n >= 1; --n) expectedCount.push_back(std::to_string(n));
    expectedCount.push_back(countdownConfig.LastWord.value_or(""));
    EXPECT_EQ(counted, expectedCount);
    EXPECT_EQ(timed, (std::vector<std::string>{std::to_string(levelTime), std::to_string(levelTime - 1),
                                               std::to_string(levelTime - 2)}));

    // Each key moves the runner the way it points on the screen, and it stops when let go.
    const float aspect = static_cast<float>(loop->Screen().Width()) / static_cast<float>(loop->Screen().Height());
    const auto steer = [&](const std::string& what, const std::function<void()>& press,
                           const std::function<void()>& release, engine::Vector2 onScreen) {
        SCOPED_TRACE(what);
        const engine::render::CameraItem view = loop->LastRenderList().Camera;
        const engine::Vector3 before = PlayerPosition();
        press();
        Frames(12);
        const engine::Vector2 moved = Seen(view, PlayerPosition(), aspect) - Seen(view, before, aspect);
        EXPECT_GT(glm::dot(moved, onScreen), 0.02f) << "moved " << moved.x << ", " << moved.y;
        EXPECT_LT(std::abs(moved.x * onScreen.y - moved.y * onScreen.x), 0.5f * glm::length(moved))
            << "moved " << moved.x << ", " << moved.y;
        release();
        Frames(3);
        const engine::Vector3 stopped = PlayerPosition();
        Frames(12);
        EXPECT_LT(glm::length(engine::Vector2(PlayerPosition().x - stopped.x, PlayerPosition().z - stopped.z)), 0.02f)
            << "the runner went on after the release";
    };
    const struct {
        SDL_Scancode key;
        engine::Vector2 onScreen;
    } keys[] = {
        {SDL_SCANCODE_W, {0, 1}},     {SDL_SCANCODE_S, {0, -1}},    {SDL_SCANCODE_A, {-1, 0}},
        {SDL_SCANCODE_D, {1, 0}},     {SDL_SCANCODE_UP, {0, 1}},    {SDL_SCANCODE_DOWN, {0, -1}},
        {SDL_SCANCODE_LEFT, {-1, 0}}, {SDL_SCANCODE_RIGHT, {1, 0}},
    };
    for (const auto& k : keys) {
        steer(
            SDL_GetScancodeName(k.key), [&] { PushKey(SDL_KEYDOWN, k.key); }, [&] { PushKey(SDL_KEYUP, k.key); },
            k.onScreen);
    }

    // The floating joystick: pressed anywhere on the lower screen and dragged the way to go.
    const engine::Vector2 press = loop->Screen().Size() * engine::Vector2(0.5f, 0.3f);
    const float reach = 0.1f * loop->Screen().Size().x;
    for (const engine::Vector2 way : {engine::Vector2(0, 1), engine::Vector2(1, 0), engine::Vector2(-1, 0)}) {
        steer(
            "drag",
            [&] {
                PushMouse(SDL_MOUSEBUTTONDOWN, press);
                PushMouse(SDL_MOUSEMOTION, press + way * (reach / 2.0f));
                PushMouse(SDL_MOUSEMOTION, press + way * reach);
            },
            [&] { PushMouse(SDL_MOUSEBUTTONUP, press + way * reach); }, way);
    }
}

TEST_F(RaceWindowTest, TheCameraFollowsTheRunnerLetsGoDuringAFallAndFollowsAgainAfterTheRespawn) {
    ASSERT_TRUE(RunUntil([&] { return ShownButton("LobbyCanvas", "PlayButton") != nullptr; }, 300));
    Click(*ShownButton("LobbyCanvas", "PlayButton"));
    WaitForCountdown("Level_one");
    WaitForStart();
    auto& rig = *Single<gameplay::CameraController>();
    const engine::anim::PositionConstraint& constraint = *rig.PositionConstraint();
    const auto followed = [&] {
        return constraint.SourceCount() == 1 &&
               glm::length(rig.GetTransform().Position() - (PlayerPosition() + constraint.Offset)) < 0.01f;
    };
    EXPECT_TRUE(followed());
    const engine::Vector3 start = PlayerPosition();

    // Off the left edge of the first stretch.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    ASSERT_TRUE(RunUntil([&] { return constraint.SourceCount() == 0; }, 300)) << "no fall";
    PushKey(SDL_KEYUP, SDL_SCANCODE_A);
    const engine::Vector3 camera = rig.GetTransform().Position();
    const float fallingFrom = PlayerPosition().y;
    Frames(20);
    EXPECT_LT(PlayerPosition().y, fallingFrom - 1.0f) << "the runner falls";
    EXPECT_EQ(rig.GetTransform().Position(), camera) << "the camera stays while the runner falls";

    // The respawn puts the runner back at its start, and the camera on it.
    ASSERT_TRUE(RunUntil([&] { return constraint.SourceCount() == 1; }, 300)) << "no respawn";
    Frames(2);
    EXPECT_LT(glm::length(PlayerPosition() - start), 0.5f);
    EXPECT_TRUE(followed());
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    Frames(30);
    PushKey(SDL_KEYUP, SDL_SCANCODE_W);
    EXPECT_GT(PlayerPosition().z, start.z + 1.0f);
    EXPECT_TRUE(followed()) << "the camera goes with the runner again";
}

TEST_F(RaceWindowTest, AWonRaceShowsTheWinnersPhraseAndItsNextLevelButtonStartsTheNextLevel) {
    ASSERT_TRUE(RunUntil([&] { return ShownButton("LobbyCanvas", "PlayButton") != nullptr; }, 300));
    Click(*ShownButton("LobbyCanvas", "PlayButton"));
    WaitForCountdown("Level_one");
    WaitForStart();

    // A runner set down just before the line, far ahead of the bots, runs over it with W held.
    const engine::Vector3 line = Single<gameplay::Finish>()->GetTransform().Position();
    Player().Owner().GetComponent<gameplay::PlayerMoveController>()->Rigidbody()->SetPosition(
        line + engine::Vector3(0.0f, 0.05f, -3.0f));
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    auto& win = *Single<gameplay::WinUI>();
    ASSERT_TRUE(RunUntil([&] { return win.Owner().ActiveInHierarchy(); }, 600)) << "no win screen";
    PushKey(SDL_KEYUP, SDL_SCANCODE_W);
    EXPECT_EQ(Player().Place(), gameplay::Place::First);
    EXPECT_FALSE(Single<gameplay::GameplayUI>()->Owner().ActiveInHierarchy());
    EXPECT_FALSE(Single<gameplay::LoseUI>()->Owner().ActiveInHierarchy());
    EXPECT_EQ(TextOf(win, "Panel/Phrase"), Ui().PlacePhrases->at(1));

    engine::ui::Button* next = ShownButton("WinUI", "NextLevelButton");
    ASSERT_NE(next, nullptr);
    Click(*next);
    WaitForCountdown("Level_two");
    EXPECT_EQ(Single<progression::PlayerModelService>()->LevelsModel->CurrentLevel, progression::ScenesEnum::Level_two);
}

TEST_F(RaceWindowTest, AFinishBehindABotShowsThePlacesPhraseOnTheLoseScreen) {
    ASSERT_TRUE(RunUntil([&] { return ShownButton("LobbyCanvas", "PlayButton") != nullptr; }, 300));
    Click(*ShownButton("LobbyCanvas", "PlayButton"));
    WaitForCountdown("Level_one");
    WaitForStart();

    // The runner is set down before the line once the first bot is over it; the wait runs undrawn.
    const auto& bots = Single<gameplay::GameSceneLogic>()->BotStickmen();
    const auto botFinished = [&] {
        return std::any_of(bots.begin(), bots.end(),
                           [](const auto* bot) { return bot->Place() != gameplay::Place::NotFinished; });
    };
    for (int frame = 0; frame < 60 * 60 && !botFinished(); ++frame) program->RunFrame();
    ASSERT_TRUE(botFinished()) << "no bot finished within a minute";
    const engine::Vector3 line = Single<gameplay::Finish>()->GetTransform().Position();
    Player().Owner().GetComponent<gameplay::PlayerMoveController>()->Rigidbody()->SetPosition(
        line + engine::Vector3(0.0f, 0.05f, -3.0f));
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    auto& lose = *Single<gameplay::LoseUI>();
    ASSERT_TRUE(RunUntil([&] { return lose.Owner().ActiveInHierarchy(); }, 600)) << "no lose screen";
    PushKey(SDL_KEYUP, SDL_SCANCODE_W);
    const auto place = static_cast<int>(Player().Place());
    EXPECT_GE(place, 2);
    EXPECT_EQ(TextOf(lose, "Panel/Phrase"), Ui().PlacePhrases->at(place));
    EXPECT_FALSE(lose.GetTransform().Find("Panel/NotFinished")->Owner().ActiveInHierarchy())
        << "what only fits a runner that did not finish is hidden";
    EXPECT_FALSE(Single<gameplay::WinUI>()->Owner().ActiveInHierarchy());
    EXPECT_NE(ShownButton("LoseUI", "ReplayButton"), nullptr);
}

TEST_F(RaceWindowTest, ATimedOutRaceShowsItsPhraseThenReplayRacesAgainAndBackGoesToTheLobby) {
    ASSERT_TRUE(RunUntil([&] { return ShownButton("LobbyCanvas", "PlayButton") != nullptr; }, 300));
    Click(*ShownButton("LobbyCanvas", "PlayButton"));
    WaitForCountdown("Level_one");
    WaitForStart();

    // The player stands still until the level time is up; the long wait runs undrawn.
    auto& lose = *Single<gameplay::LoseUI>();
    const int levelTime = Configs().LevelsCollectionConfig->GetById("Level_one")->LevelTime;
    for (int frame = 0; frame < (levelTime + 5) * 60 && !lose.Owner().ActiveInHierarchy(); ++frame) {
        program->RunFrame();
    }
    ASSERT_TRUE(lose.Owner().ActiveInHierarchy()) << "no lose screen";
    Frame();
    EXPECT_EQ(TextOf(lose, "Panel/Phrase"), *Ui().GameOverTimeOutPhrase);
    EXPECT_TRUE(lose.GetTransform().Find("Panel/NotFinished")->Owner().ActiveInHierarchy());
    EXPECT_THAT(TextOf(*Single<gameplay::Timer>(), "TimerText"), ::testing::AnyOf("0", "1"))
        << "the level time ran down";
    EXPECT_FALSE(Single<gameplay::WinUI>()->Owner().ActiveInHierarchy());

    engine::ui::Button* replay = ShownButton("LoseUI", "ReplayButton");
    ASSERT_NE(replay, nullptr);
    const gameplay::GameSceneLogic* before = Single<gameplay::GameSceneLogic>();
    Click(*replay);
    ASSERT_TRUE(RunUntil(
        [&] { return Single<gameplay::LoseUI>() != &lose || Single<gameplay::GameSceneLogic>() != before; }, 600));
    WaitForCountdown("Level_one");
    EXPECT_EQ(TextOf(*Single<gameplay::CountdownTimer>(), "CountdownText"),
              std::to_string(Configs().CommonCollectionConfig->CountdownTimerConfig->CountdownSeconds))
        << "the new race counts down from the start";

    // Back, during the new countdown.
    engine::ui::Button* back = ShownButton("GameplayUI", "BackButton");
    ASSERT_NE(back, nullptr);
    Click(*back);
    ASSERT_TRUE(
        RunUntil([&] { return ActiveScene() == "LobbyScene" && ShownButton("LobbyCanvas", "PlayButton"); }, 600));
    EXPECT_EQ(Single<gameplay::GameSceneLogic>(), nullptr);
    EXPECT_NE(Single<gameplay::LobbySceneLogic>(), nullptr);
}

}  // namespace
}  // namespace app
