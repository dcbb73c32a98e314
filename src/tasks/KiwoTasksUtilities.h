#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "tasks/CancellationStrategy.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"
#include "tasks/KiwoTaskCompletionSource.h"
#include "tasks/TaskErrors.h"
#include "tasks/WaitWhileKiwoTask.h"
#include "tasks/WhenAnyKiwoTask.h"

namespace tasks {

/// One cancelled task per result type, shared.
template <class T>
struct CancelledKiwoTaskProvider {
    static const IKiwoTask<T>& Value() {
        static const IKiwoTask<T> value = [] {
            KiwoTaskCompletionSource<T> source;
            source.CancelTask();
            return source.ResultTask();
        }();
        return value;
    }
};

template <class T>
concept TaskHandle = std::convertible_to<const T&, const IKiwoTask<>&>;

/// Shared completed tasks, waits for time and conditions, joins, sequences, time-outs and the
/// reporting of unobserved errors.
class KiwoTasksUtilities {
public:
    /// One resolved task, shared: handlers added to it run at once.
    static const IKiwoTask<>& CompletedTask();
    /// One task rejected with a `TaskCanceledException`, shared.
    static const IKiwoTask<>& CanceledTask();

    template <class T>
    static IKiwoTask<T> GetCompletedTask(T result) {
        KiwoTaskCompletionSource<T> source;
        source.SetValue(std::move(result));
        return source.ResultTask();
    }

    /// A new task rejected with `ex` (which must not be empty).
    static IKiwoTask<> GetTaskWithError(std::exception_ptr ex);
    template <class T>
    static IKiwoTask<T> GetTaskWithError(std::exception_ptr ex) {
        KiwoTaskCompletionSource<T> source;
        source.SetError(std::move(ex));
        return source.ResultTask();
    }

    template <class T>
    static const IKiwoTask<T>& GetCanceledTask() {
        return CancelledKiwoTaskProvider<T>::Value();
    }

    /// Waits for the tasks one after another: resolves after all resolved, or is rejected with the
    /// error of the first task (in order) that failed. One task: that task itself.
    static IKiwoTask<> Sequence(const std::vector<IKiwoTask<>>& tasksCollection);
    template <TaskHandle... Tasks>
    static IKiwoTask<> Sequence(const Tasks&... tasks) {
        return Sequence(std::vector<IKiwoTask<>>{tasks...});
    }

    /// Resolves when every task resolved; see `CancellationStrategy` for failures.
    static IKiwoTask<> WaitAll(const std::vector<IKiwoTask<>>& tasks);
    static IKiwoTask<> WaitAll(CancellationStrategy strategy, const std::vector<IKiwoTask<>>& tasks);
    template <TaskHandle... Tasks>
    static IKiwoTask<> WaitAll(const Tasks&... tasks) {
        return WaitAll(std::vector<IKiwoTask<>>{tasks...});
    }
    template <TaskHandle... Tasks>
    static IKiwoTask<> WaitAll(CancellationStrategy strategy, const Tasks&... tasks) {
        return WaitAll(strategy, std::vector<IKiwoTask<>>{tasks...});
    }

    /// Completes with the first outcome; its value (through `IKiwoTask<IKiwoTask<>>`) is the
    /// first task that succeeded.
    static IKiwoTask<> WaitAny(const std::vector<IKiwoTask<>>& tasksCollection);
    template <TaskHandle... Tasks>
    static IKiwoTask<> WaitAny(const Tasks&... tasks) {
        return WaitAny(std::vector<IKiwoTask<>>{tasks...});
    }

    /// Resolves on the first frame check at which `condition` is false (at once if it already is).
    template <class F>
    static IKiwoTask<> WaitWhile(F&& condition, const CancellationToken& token = {}) {
        if (util::IsEmptyCallable(condition)) throw util::ArgumentNullException("condition", "Condition is null");
        return WaitWhileKiwoTask::Start(WaitWhileKiwoTask::Condition(std::forward<F>(condition)), token);
    }

    /// Resolves on the first frame at or after `time` of game time from now; `Delay(0)` is already
    /// resolved. Game time (`engine::MainThread::CurrentGameTime()`) stands still while the engine
    /// is paused and follows its time scale, so a delay made while paused starts counting at the
    /// resume. Cancelling `token` rejects it at once with a `TaskCanceledException`.
    static IKiwoTask<> Delay(std::int32_t milliseconds, const CancellationToken& token = {});
    static IKiwoTask<> Delay(engine::Duration time, const CancellationToken& token = {});
    template <class Rep, class Period>
    static IKiwoTask<> Delay(std::chrono::duration<Rep, Period> time, const CancellationToken& token = {}) {
        return Delay(std::chrono::duration_cast<engine::Duration>(time), token);
    }

    /// Puts a new pending task in `resultTask` and returns the callable that resolves it.
    static std::function<void()> CallbackTask(IKiwoTask<>& resultTask);
    template <class T>
    static std::function<void(T)> CallbackTask(IKiwoTask<T>& resultTask) {
        KiwoTaskCompletionSource<T> source;
        resultTask = source.ResultTask();
        return [source](T value) { source.SetValue(std::move(value)); };
    }

    /// Re-raises the error of `task`, when it fails, into whatever call rejected it, so that it
    /// reaches the engine's error log; with `ignoreCancel` cancellations stay silent.
    static void RethrowError(const IKiwoTask<>& task, bool ignoreCancel);

    /// Ends as `task` ends, or is rejected with a `TimeoutException` reading
    /// "<timeoutMessage or 'Task timeout'> <seconds> s" if `timeout` of game time passes first
    /// (a `Delay`). The wait owns neither `task` nor its delay: the winner of the join is what it
    /// ends with, and the delay is known by its address, so no cycle outlives a delay whose queue
    /// went away.
    static IKiwoTask<> OrTimeout(const IKiwoTask<>& task, std::int32_t milliseconds,
                                 std::optional<std::string> timeoutMessage = std::nullopt);
    static IKiwoTask<> OrTimeout(const IKiwoTask<>& task, engine::Duration timeout,
                                 std::optional<std::string> timeoutMessage = std::nullopt);
    template <class T>
        requires(!std::is_void_v<T>)
    static IKiwoTask<T> OrTimeout(const IKiwoTask<T>& task, std::int32_t milliseconds,
                                  std::optional<std::string> timeoutMessage = std::nullopt) {
        return OrTimeout(task, ToDuration(milliseconds), std::move(timeoutMessage));
    }
    template <class T>
        requires(!std::is_void_v<T>)
    static IKiwoTask<T> OrTimeout(const IKiwoTask<T>& task, engine::Duration timeout,
                                  std::optional<std::string> timeoutMessage = std::nullopt) {
        if (task.Status() != KiwoTaskStatus::Pending) return task;
        const IKiwoTask<> delay = Delay(timeout);
        return WhenAnyKiwoTask::Create(std::vector<IKiwoTask<>>{task, delay})
            .Then([delay = delay.Get(), error = TimeoutError(timeout, std::move(timeoutMessage))](
                      const IKiwoTask<>& winner) -> IKiwoTask<T> {
                if (winner.Get() == delay) std::rethrow_exception(error);
                return IKiwoTask<T>(static_cast<KiwoTask<T>*>(winner.Get()));
            });
    }

private:
    static engine::Duration ToDuration(std::int32_t milliseconds) { return std::chrono::milliseconds(milliseconds); }
    static std::exception_ptr TimeoutError(engine::Duration timeout, std::optional<std::string> timeoutMessage);
};

}  // namespace tasks
