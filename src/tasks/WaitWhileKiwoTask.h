#pragma once

#include "tasks/CancellationToken.h"
#include "tasks/PolledTask.h"
#include "util/SmallFunction.h"

namespace tasks {

/// Resolves on the first check at which its condition is false; an error from the condition
/// rejects it. Checks once per frame.
class WaitWhileKiwoTask final : public detail::PolledTask<WaitWhileKiwoTask> {
public:
    using Condition = util::SmallFunction<bool()>;

    static IKiwoTask<> Start(Condition condition, const CancellationToken& token);

private:
    friend class detail::PolledTask<WaitWhileKiwoTask>;
    explicit WaitWhileKiwoTask(Condition condition) : _condition(std::move(condition)) {}

    bool Tick();
    /// The condition may refer to what waits on this task.
    void Abandon() noexcept { _condition.Reset(); }

    Condition _condition;
};

}  // namespace tasks
