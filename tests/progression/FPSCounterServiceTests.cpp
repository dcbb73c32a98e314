#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Screen.h"
#include "progression/FPSCounterService.h"

namespace progression {
namespace {

using namespace std::chrono_literals;

/// The real engine loop on a simulated clock of 50 frames a second (20 ms each, so a second of
/// frames adds up exactly), with the counter on its own object; the development-build flag is
/// restored afterwards.
class FPSCounterServiceTest : public ::testing::Test {
protected:
    ~FPSCounterServiceTest() override { engine::ApplicationInfo::SetDevelopmentBuild(_development); }

    FPSCounterService& CreateCounter(bool development) {
        engine::ApplicationInfo::SetDevelopmentBuild(development);
        return _engine.GetWorld().CreateObject("FPS_Counter").AddComponent<FPSCounterService>();
    }

    /// The labels drawn in the last frame.
    std::vector<std::string> Labels() {
        std::vector<std::string> texts;
        for (const auto& label : _engine.Gui().Labels()) texts.push_back(label.Text);
        return texts;
    }

    const bool _development = engine::ApplicationInfo::IsDevelopmentBuild();
    engine::ui::Screen _screen{1080, 1920};
    engine::ui::Screen::Scope _screenScope{_screen};
    engine::Engine _engine{engine::EngineOptions{.FrameTime = 20ms}};
};

TEST_F(FPSCounterServiceTest, CountsTheFramesOfEachSecondOfRealTime) {
    FPSCounterService& counter = CreateCounter(true);

    _engine.RunFrames(49);
    EXPECT_EQ(counter.FPS(), 0) << "nothing during the first second";
    _engine.RunFrame();
    EXPECT_EQ(counter.FPS(), 50);

    // Game time running slow or standing still changes nothing: the counter measures real time.
    _engine.SetTimeScale(0.25f);
    _engine.RunFrames(50);
    EXPECT_EQ(counter.FPS(), 50);
    _engine.SetApplicationPaused(true);
    _engine.RunFrames(50);
    EXPECT_EQ(counter.FPS(), 50);
    _engine.SetApplicationPaused(false);
    _engine.SetTimeScale(1.0f);

    // A stall: ten frames, then the clock jumps two seconds before the next one.
    _engine.RunFrames(10);
    EXPECT_EQ(counter.FPS(), 50);
    _engine.Frames().Clock().Advance(2s);
    _engine.RunFrame();
    EXPECT_EQ(counter.FPS(), 11) << "the stalled interval ends with the frames it saw";
    _engine.RunFrames(50);
    EXPECT_EQ(counter.FPS(), 50) << "the next interval starts after the stall";

    _engine.GetWorld().UnloadScenes();
    EXPECT_FALSE(counter.IsDestroyed()) << "the counter's object outlives scene loads";
}

TEST_F(FPSCounterServiceTest, ShowsTheLabelAtTheTopLeftInDevelopmentBuilds) {
    FPSCounterService& counter = CreateCounter(true);
    EXPECT_TRUE(counter.ShowFPS);
    _engine.RunFrames(50);
    ASSERT_EQ(Labels(), std::vector<std::string>{"FPS:50"});
    const auto& label = _engine.Gui().Labels().front();
    EXPECT_EQ(label.Position, engine::Vector2(0, 1920)) << "its top-left corner at the screen's";
    EXPECT_EQ(label.Size, 60.0f);

    counter.ShowFPS = false;
    _engine.RunFrames(50);
    EXPECT_TRUE(Labels().empty());
    EXPECT_EQ(counter.FPS(), 50) << "hidden, it still counts";
}

TEST_F(FPSCounterServiceTest, ShowsNoLabelInReleaseBuildsButStillCounts) {
    FPSCounterService& counter = CreateCounter(false);
    if (engine::ApplicationInfo::IsDevelopmentBuild())
        GTEST_SKIP() << "a build without NDEBUG is always a development build";
    EXPECT_FALSE(counter.ShowFPS);
    _engine.RunFrames(50);
    EXPECT_TRUE(Labels().empty());
    EXPECT_EQ(counter.FPS(), 50);
}

}  // namespace
}  // namespace progression
