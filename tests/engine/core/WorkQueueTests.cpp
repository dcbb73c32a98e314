#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/MainThread.h"
#include "engine/core/WorkQueue.h"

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
    EXPECT_EQ(queue.Drain(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.PendingCount(), 1u);
    queue.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(WorkQueue, AFailingPieceIsLoggedAndTheRestRuns) {
    ConsoleLog::SetEcho(false);
    std::vector<std::string> logged;
    const auto id = ConsoleLog::MessageReceived().Subscribe(
        [&](const std::string& message, const std::string&, LogType type) {
            if (type == LogType::Exception) logged.push_back(message);
        });
    WorkQueue queue;
    bool after = false;
    queue.Post([] { throw std::runtime_error("work failed"); });
    queue.Post([&] { after = true; });
    queue.Drain();
    ConsoleLog::MessageReceived().Unsubscribe(id);
    ConsoleLog::SetEcho(true);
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
        EXPECT_EQ(queue.PendingCount(), 1u);
    }
    EXPECT_EQ(&MainThread::CurrentClock(), &outerClock);
    EXPECT_EQ(&MainThread::CurrentQueue(), &outerQueue);
}

}  // namespace
}  // namespace engine
