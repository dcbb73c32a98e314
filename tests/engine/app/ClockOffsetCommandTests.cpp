#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/app/ClockOffsetCommand.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/FrameDriver.h"
#include "engine/core/MainThread.h"
#include "support/ConsoleCapture.h"

namespace engine {
namespace {

using namespace std::chrono;

TEST(ClockOffsetCommand, MovesTheRunningLoopsDateAndTimeButNotItsMonotonicTime) {
    testsupport::ConsoleCapture console;
    DebugCommands commands;
    FrameDriver frames;
    ClockOffsetCommand command(commands);
    frames.RunFrames(3);
    const LocalDateTime before = MainThread::CurrentClock().Now();
    const Duration monotonic = frames.Clock().Monotonic();

    commands.Execute("ClockOffset 3600");
    commands.Execute("ClockOffset 61");

    EXPECT_EQ(MainThread::CurrentClock().Now(), before + (seconds{3661}));
    EXPECT_EQ(frames.Clock().Monotonic(), monotonic);
    EXPECT_EQ(console.Messages().back(), "The clock is 3661 s ahead of the device's: 2026-01-01 13:01:01");

    // Frames go on at their own pace; the offset stays for the rest of the run.
    frames.RunFrames(60);
    EXPECT_EQ(frames.Clock().Monotonic() - monotonic, FrameDriver::DefaultFrameTime * 60);
    EXPECT_EQ(MainThread::CurrentClock().Now(), before + seconds{3661} + FrameDriver::DefaultFrameTime * 60);
}

TEST(ClockOffsetCommand, RefusesWhatIsNotAForwardCountOfSecondsAndChangesNothing) {
    DebugCommands commands;
    FrameDriver frames;
    ClockOffsetCommand command(commands);
    for (const std::string line :
         {"ClockOffset -1", "ClockOffset 1.5", "ClockOffset", "ClockOffset 1 2", "ClockOffset 99999999999"}) {
        EXPECT_THROW(commands.Execute(line), DebugCommandException) << line;
    }
    EXPECT_EQ(frames.Clock().WallClockOffset(), Duration::zero());
}

TEST(ClockOffsetCommand, IsRegisteredWhileItLives) {
    DebugCommands commands;
    {
        ClockOffsetCommand command(commands);
        ASSERT_TRUE(commands.Contains("ClockOffset"));
        EXPECT_EQ(commands.Commands().front().Usage, "ClockOffset <seconds:int>");
    }
    EXPECT_FALSE(commands.Contains("ClockOffset"));
}

}  // namespace
}  // namespace engine
