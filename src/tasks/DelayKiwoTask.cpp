/*
 * Turns a duration into a fixed game-time deadline (2 s requested at 10 s gives 12 s) that each
 * tick compares with the clock.
 */
#include "tasks/DelayKiwoTask.h"

#include "engine/core/MainThread.h"
#include "tasks/KiwoTasksUtilities.h"

namespace tasks {

IKiwoTask<> DelayKiwoTask::Start(engine::Duration time, const CancellationToken& token) {
    if (time < engine::Duration::zero()) throw util::ArgumentException("Time can not be negative", "time");
    if (token.IsCancellationRequested()) return KiwoTasksUtilities::CanceledTask();
    const engine::Duration endTime = engine::MainThread::CurrentGameTime() + time;
    return PolledTask::Start(util::Ref<DelayKiwoTask>(new DelayKiwoTask(endTime)), token);
}

bool DelayKiwoTask::Tick() {
    if (engine::MainThread::CurrentGameTime() < _endTime) return false;
    // Resolve runs the success handlers on this call's stack, so listening ends before any of them
    // runs.
    StopListening();
    KiwoTask<>::Resolve();
    return true;
}

}  // namespace tasks
