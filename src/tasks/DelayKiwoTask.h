#pragma once

#include "engine/core/Clock.h"
#include "tasks/CancellationToken.h"
#include "tasks/PolledTask.h"

namespace tasks {

/// Resolves on the first frame at or after its end time in game time, which stands still while
/// the engine is paused and follows its time scale; checks once per frame.
class DelayKiwoTask final : public detail::PolledTask<DelayKiwoTask> {
public:
    /// `time` must not be negative; a cancelled token gives the shared cancelled task.
    static IKiwoTask<> Start(engine::Duration time, const CancellationToken& token);

private:
    friend class detail::PolledTask<DelayKiwoTask>;
    explicit DelayKiwoTask(engine::Duration endTime) : _endTime(endTime) {}

    /// Resolves once the end time is reached; true when done.
    bool Tick();

    engine::Duration _endTime;  ///< in game time (`engine::MainThread::CurrentGameTime()`)
};

}  // namespace tasks
