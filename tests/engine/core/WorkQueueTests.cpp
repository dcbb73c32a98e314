/*
 * Checks that a WorkQueue runs callbacks in posting order and that a throwing callback does not
 * stop the ones behind it. Work posted from inside a drain stays queued until the following drain.
 * MainThread::Scope makes a local clock and queue current, so MainThread::Post reaches that queue
 * until the scope closes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/MainThread.h"
#include "engine/core/WorkQueue.h"
#include "support/ConsoleCapture.h"

namespace engine {
namespace {

TEST(WorkQueue, RunsWorkInOrderAndWorkPostedMeanwhileOnTheNextDrain) {
    WorkQueue queue;
    std::vector<int> order;
    queue.Post([&] { order.push_back(1); });
    queue.Post([&] {
        order.push_back(2);
        queue.Post([&] { order.push_back(3); });
    });
    // The second callback posts a third while this drain runs, so 2 pieces run and 1 stays
    // pending.
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.PendingCount(), 1u);
    queue.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(WorkQueue, AFailingPieceIsLoggedAndTheRestRuns) {
    testsupport::ConsoleCapture log;
    WorkQueue queue;
    bool after = false;
    queue.Post([] { throw std::runtime_error("work failed"); });
    queue.Post([&] { after = true; });
    queue.Drain();
    const std::vector<std::string> logged = log.Of(LogType::Exception);
    EXPECT_TRUE(after);
    EXPECT_EQ(logged, std::vector<std::string>{"work failed"});
}

TEST(MainThread, ScopesInstallAndRestoreTheCurrentClockAndQueue) {
    Clock& outerClock = MainThread::CurrentClock();
    WorkQueue& outerQueue = MainThread::CurrentQueue();
    SimulatedClock clock;
    WorkQueue queue;
    {
        MainThread::Scope scope(clock, queue);
        EXPECT_EQ(&MainThread::CurrentClock(), &clock);
        MainThread::Post([] {});
        // The empty callback is only counted, which shows where Post put it without running
        // anything.
        EXPECT_EQ(queue.PendingCount(), 1u);
    }
    EXPECT_EQ(&MainThread::CurrentClock(), &outerClock);
    EXPECT_EQ(&MainThread::CurrentQueue(), &outerQueue);
}

}  // namespace
}  // namespace engine
