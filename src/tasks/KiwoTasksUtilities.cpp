/*
 * Builds ready-made, sequenced, joined, delayed and time-limited tasks. Simple ones come from a
 * local completion source, which may go out of scope because the returned handle shares its task.
 * Joins and delays are passed on to their own task classes, and the time-out combines the two by
 * racing a delay against the caller's task.
 */
#include "tasks/KiwoTasksUtilities.h"

#include <fmt/format.h>

#include "tasks/DelayKiwoTask.h"
#include "tasks/WhenAllKiwoTask.h"
#include "tasks/WhenAnyKiwoTask.h"

namespace tasks {

const IKiwoTask<>& KiwoTasksUtilities::CompletedTask() {
    // Built on the first call and then handed to each caller, so its state is shared by all of
    // them.
    static const IKiwoTask<> task = [] {
        KiwoTaskCompletionSource<> source;
        source.Resolve();
        return source.Task();
    }();
    return task;
}

const IKiwoTask<>& KiwoTasksUtilities::CanceledTask() {
    static const IKiwoTask<> task = [] {
        KiwoTaskCompletionSource<> source;
        source.CancelTask();
        return source.Task();
    }();
    return task;
}

IKiwoTask<> KiwoTasksUtilities::GetTaskWithError(std::exception_ptr ex) {
    KiwoTaskCompletionSource<> source;
    source.SetError(std::move(ex));
    return source.Task();
}

IKiwoTask<> KiwoTasksUtilities::Sequence(const std::vector<IKiwoTask<>>& tasksCollection) {
    for (const IKiwoTask<>& task : tasksCollection) {
        // The whole list is checked before anything is chained, so a null element leaves no
        // half-built sequence behind.
        if (!task) throw util::ArgumentException("One of task element is null", "tasksCollection");
    }
    if (tasksCollection.empty()) throw util::InvalidOperationException("Sequence contains no elements");
    IKiwoTask<> sequence = tasksCollection.front();
    for (std::size_t i = 1; i < tasksCollection.size(); ++i) {
        // Each callback returns the next task, and the chain then waits for it: a, b, c becomes
        // a.Then(b).Then(c). The callback holds its own handle, so the caller's vector may go
        // away.
        sequence = sequence.Then([next = tasksCollection[i]] { return next; });
    }
    return sequence;
}

IKiwoTask<> KiwoTasksUtilities::WaitAll(const std::vector<IKiwoTask<>>& tasks) {
    return WhenAllKiwoTask::Create(tasks, CancellationStrategy::Aggregate);
}

IKiwoTask<> KiwoTasksUtilities::WaitAll(CancellationStrategy strategy, const std::vector<IKiwoTask<>>& tasks) {
    return WhenAllKiwoTask::Create(tasks, strategy);
}

IKiwoTask<> KiwoTasksUtilities::WaitAny(const std::vector<IKiwoTask<>>& tasksCollection) {
    return WhenAnyKiwoTask::Create(tasksCollection);
}

IKiwoTask<> KiwoTasksUtilities::Delay(std::int32_t milliseconds, const CancellationToken& token) {
    return Delay(ToDuration(milliseconds), token);
}

IKiwoTask<> KiwoTasksUtilities::Delay(engine::Duration time, const CancellationToken& token) {
    return DelayKiwoTask::Start(time, token);
}

std::function<void()> KiwoTasksUtilities::CallbackTask(IKiwoTask<>& resultTask) {
    KiwoTaskCompletionSource<> source;
    resultTask = source.Task();
    // The callable keeps a copy of the source and so keeps the task alive. Calling it a second
    // time raises the status error.
    return [source] { source.Resolve(); };
}

void KiwoTasksUtilities::RethrowError(const IKiwoTask<>& task, bool ignoreCancel) {
    task.Fail([ignoreCancel](const std::exception_ptr& error) {
        if (ignoreCancel && IsCancellation(error)) return;
        std::rethrow_exception(error);
    });
}

IKiwoTask<> KiwoTasksUtilities::OrTimeout(const IKiwoTask<>& task, std::int32_t milliseconds,
                                          std::optional<std::string> timeoutMessage) {
    return OrTimeout(task, ToDuration(milliseconds), std::move(timeoutMessage));
}

IKiwoTask<> KiwoTasksUtilities::OrTimeout(const IKiwoTask<>& task, engine::Duration timeout,
                                          std::optional<std::string> timeoutMessage) {
    // A completed task is returned as it is, without starting a delay, even when the timeout is
    // zero.
    if (task.Status() != KiwoTaskStatus::Pending) return task;
    const IKiwoTask<> delay = Delay(timeout);
    return WhenAnyKiwoTask::Create(std::vector<IKiwoTask<>>{task, delay})
        .Then([delay = delay.Get(), error = TimeoutError(timeout, std::move(timeoutMessage))](
                  const IKiwoTask<>& winner) -> IKiwoTask<> {
            // The delay winning means the time ran out. Otherwise the winner is the caller's task,
            // and returning it makes the result end the same way.
            if (winner.Get() == delay) std::rethrow_exception(error);
            return winner;
        });
}

std::exception_ptr KiwoTasksUtilities::TimeoutError(engine::Duration timeout,
                                                    std::optional<std::string> timeoutMessage) {
    // Fractions are kept: 1500 ms without a message gives "Task timeout 1.5 s". A caller's message
    // replaces only the words before the number.
    const double seconds = std::chrono::duration<double>(timeout).count();
    return std::make_exception_ptr(
        util::TimeoutException(timeoutMessage.value_or("Task timeout") + fmt::format(" {0} s", seconds)));
}

}  // namespace tasks
