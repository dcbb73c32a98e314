/*
 * Checks tasks that end through time or a polled condition. The fixture's frames are run by hand,
 * and a delay or wait is looked at once per frame until it ends, while cancelling a token takes
 * effect without a frame. Delays follow game time, so pausing or scaling it changes the number of
 * frames they need, whereas moving the wall clock does not.
 */
#include <gtest/gtest.h>

#include "TaskTestSupport.h"

namespace tasks::testing {
namespace {

using namespace std::chrono_literals;
using DelayTest = TasksTest;
using WaitWhileTest = TasksTest;

TEST_F(DelayTest, ZeroIsResolvedAndACancelledTokenGivesTheSharedCancelledTask) {
    EXPECT_EQ(KiwoTasksUtilities::Delay(0).Status(), KiwoTaskStatus::Resolved);
    CancellationTokenSource cancelled;
    cancelled.Cancel();
    EXPECT_EQ(KiwoTasksUtilities::Delay(100, cancelled.Token()), KiwoTasksUtilities::CanceledTask());
    // The token is looked at before the length: a zero delay would otherwise count as resolved.
    EXPECT_EQ(KiwoTasksUtilities::Delay(0ms, cancelled.Token()), KiwoTasksUtilities::CanceledTask());
}

TEST_F(DelayTest, ANegativeTimeIsRefused) {
    EXPECT_EQ(ArgumentErrorOf(Raised([] { KiwoTasksUtilities::Delay(-1); })),
              (ArgumentErrorInfo{"Time can not be negative", "time"}));
}

// A delay ends on a frame, so its length is in effect rounded up: 95 ms is not reached after 9
// frames (90 ms) but is after 10 (100 ms). The bare duration counts seconds, so 0.05 is 50 ms or 5
// frames.
TEST_F(DelayTest, ResolvesOnTheFirstFrameAtOrAfterItsEnd) {
    // Frames are 10 ms long here.
    struct Case {
        IKiwoTask<> delay;
        int frames;
    };
    const Case cases[] = {
        {KiwoTasksUtilities::Delay(100), 10},
        {KiwoTasksUtilities::Delay(95ms), 10},
        {KiwoTasksUtilities::Delay(std::chrono::duration<double>(0.05)), 5},
    };
    for (int frame = 1; frame <= 10; ++frame) {
        frames.RunFrame();
        for (const Case& c : cases) {
            EXPECT_EQ(c.delay.Status(), frame >= c.frames ? KiwoTaskStatus::Resolved : KiwoTaskStatus::Pending)
                << "frame " << frame << ", delay of " << c.frames << " frames";
        }
    }
    EXPECT_EQ(frames.Queue().PendingCount(), 0u) << "resolved delays stop polling";
}

TEST_F(DelayTest, CancellingTheTokenRejectsAtOnceAndStopsPolling) {
    CancellationTokenSource source;
    const auto delay = KiwoTasksUtilities::Delay(1000, source.Token());
    frames.RunFrame();
    source.Cancel();
    EXPECT_EQ(delay.Status(), KiwoTaskStatus::Rejected);
    EXPECT_TRUE(Holds<TaskCanceledException>(delay.Error()));
    // The rejection needed no frame, but the queue is only expected to be empty after one more has
    // run.
    frames.RunFrame();
    EXPECT_EQ(frames.Queue().PendingCount(), 0u);
}

TEST_F(DelayTest, ADelayFreedByAnEarlierRegistrationOfTheSameCancelIsNotTouched) {
    // Once its queue is gone, the handle below is the delay's last holder.
    CancellationTokenSource source;
    IKiwoTask<> delay;
    // This must be registered before the delay is made, so that it runs ahead of the delay's own
    // registration. It drops the last handle in the middle of Cancel, and the cancel must then not
    // reach into the freed delay.
    source.Token().Register([&] { delay = nullptr; });
    {
        engine::FrameDriver inner(std::chrono::milliseconds(10));
        delay = KiwoTasksUtilities::Delay(1000, source.Token());
    }
    source.Cancel();
    EXPECT_FALSE(delay);
}

TEST_F(DelayTest, ChangingTheWallClockDoesNotMoveDelays) {
    const auto delay = KiwoTasksUtilities::Delay(50);
    frames.Clock().SetNow(frames.Clock().Now() + 24h);
    // Only 10 ms of the 50 have passed, although the wall clock moved by a day; the four frames
    // below supply the other 40.
    frames.RunFrame();
    EXPECT_EQ(delay.Status(), KiwoTaskStatus::Pending);
    frames.RunFrames(4);
    EXPECT_EQ(delay.Status(), KiwoTaskStatus::Resolved);
}

// The first delay and the timeout collect 20 ms before the pause, nothing during its 20 frames,
// and the last 30 ms in three frames after it. The 40 ms delay made during the pause starts from
// zero at the resume and so ends one frame later.
TEST_F(DelayTest, DelaysAndTimeOutsCountGameTimeWhichStandsStillWhilePaused) {
    // Frames are 10 ms long here.
    const auto before = KiwoTasksUtilities::Delay(50ms);
    KiwoTaskCompletionSource<> never;
    const auto timeout = KiwoTasksUtilities::OrTimeout(never.Task(), 50ms);
    frames.RunFrames(2);
    frames.GameTime().SetPaused(true);
    const auto madeWhilePaused = KiwoTasksUtilities::Delay(40ms);
    frames.RunFrames(20);
    EXPECT_EQ(before.Status(), KiwoTaskStatus::Pending);
    EXPECT_EQ(timeout.Status(), KiwoTaskStatus::Pending);
    EXPECT_EQ(madeWhilePaused.Status(), KiwoTaskStatus::Pending);

    frames.GameTime().SetPaused(false);
    frames.RunFrames(2);
    EXPECT_EQ(before.Status(), KiwoTaskStatus::Pending) << "10 ms of game time still to go";
    frames.RunFrame();
    EXPECT_EQ(before.Status(), KiwoTaskStatus::Resolved);
    EXPECT_TRUE(Holds<util::TimeoutException>(timeout.Error()));
    EXPECT_EQ(madeWhilePaused.Status(), KiwoTaskStatus::Pending);
    frames.RunFrame();
    EXPECT_EQ(madeWhilePaused.Status(), KiwoTaskStatus::Resolved) << "counted from the resume";
}

// Each 10 ms frame adds 5 ms of game time: 45 ms after nine frames, 50 ms after ten.
TEST_F(DelayTest, AHalfTimeScaleTakesTwiceTheFrames) {
    frames.GameTime().SetScale(0.5f);
    const auto delay = KiwoTasksUtilities::Delay(50ms);
    frames.RunFrames(9);
    EXPECT_EQ(delay.Status(), KiwoTaskStatus::Pending);
    frames.RunFrame();
    EXPECT_EQ(delay.Status(), KiwoTaskStatus::Resolved);
}

TEST_F(WaitWhileTest, ResolvesOnTheFirstCheckThatFindsTheConditionFalse) {
    EXPECT_EQ(KiwoTasksUtilities::WaitWhile([] { return false; }).Status(), KiwoTaskStatus::Resolved);

    int checks = 0;
    // The condition holds on checks 1 and 2 and fails on check 3. The first check is made inside
    // WaitWhile, so two frames are enough. The count must then stay at 3, which shows that polling
    // has stopped.
    const auto wait = KiwoTasksUtilities::WaitWhile([&] { return ++checks < 3; });
    EXPECT_EQ(checks, 1) << "the first check runs at once";
    frames.RunFrame();
    EXPECT_EQ(wait.Status(), KiwoTaskStatus::Pending);
    frames.RunFrame();
    EXPECT_EQ(wait.Status(), KiwoTaskStatus::Resolved);
    frames.RunFrames(2);
    EXPECT_EQ(checks, 3);
}

TEST_F(WaitWhileTest, AnErrorFromTheConditionRejectsWithThatError) {
    const auto error = MakeError("condition failed");
    // The flag starts false because the first check runs inside WaitWhile; the error is meant to
    // come from a later check, made by a frame.
    bool fail = false;
    const auto wait = KiwoTasksUtilities::WaitWhile([&] {
        if (fail) std::rethrow_exception(error);
        return true;
    });
    fail = true;
    frames.RunFrame();
    EXPECT_EQ(ErrorObject(wait.Error()), ErrorObject(error));
}

TEST_F(WaitWhileTest, CancellationAndBadArguments) {
    CancellationTokenSource source;
    const auto wait = KiwoTasksUtilities::WaitWhile([] { return true; }, source.Token());
    source.Cancel();
    EXPECT_TRUE(Holds<TaskCanceledException>(wait.Error()));
    // With a token that is already cancelled no wait is set up, and the shared cancelled task is
    // returned.
    EXPECT_EQ(KiwoTasksUtilities::WaitWhile([] { return true; }, source.Token()), KiwoTasksUtilities::CanceledTask());

    const auto error = Raised([] { KiwoTasksUtilities::WaitWhile(std::function<bool()>()); });
    EXPECT_TRUE(Holds<util::ArgumentNullException>(error));
    EXPECT_EQ(ArgumentErrorOf(error), (ArgumentErrorInfo{"Condition is null", "condition"}));
}

}  // namespace
}  // namespace tasks::testing
