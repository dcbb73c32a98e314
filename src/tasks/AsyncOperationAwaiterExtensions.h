#pragma once

#include <coroutine>
#include <memory>
#include <type_traits>

#include "engine/core/AsyncOperation.h"
#include "engine/core/MainThread.h"
#include "tasks/IKiwoTask.h"
#include "tasks/ProgressTracker.h"

namespace tasks {

namespace detail {
/// The work-queue entry that checks an operation once per drain and resumes the flow waiting on
/// it once done. Dropped without running (its queue went away), it abandons the flow.
template <class Promise>
class OperationCheck {
public:
    OperationCheck(std::shared_ptr<engine::AsyncOperation> operation, util::Ref<Promise> flow) noexcept
        : _operation(std::move(operation)), _flow(std::move(flow)) {}
    OperationCheck(OperationCheck&&) noexcept = default;
    OperationCheck& operator=(OperationCheck&&) = delete;
    ~OperationCheck() {
        if (_flow) AbandonFlow(*_flow);
    }

    static void Post(std::shared_ptr<engine::AsyncOperation> operation, util::Ref<Promise> flow) {
        engine::MainThread::Post(OperationCheck(std::move(operation), std::move(flow)));
    }

    void operator()() {
        const util::Ref<Promise> flow = std::move(_flow);
        if (_operation->IsDone()) {
            std::coroutine_handle<Promise>::from_promise(*flow).resume();
        } else {
            Post(std::move(_operation), flow);
        }
    }

private:
    std::shared_ptr<engine::AsyncOperation> _operation;
    util::Ref<Promise> _flow;
};

/// `co_await OwnTask{}` gives a flow its own task without suspending, so that a flow can tell
/// when its task was ended from outside (disposed) and stop.
struct OwnTask {
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> flow) noexcept {
        task = &flow.promise();
        return false;
    }
    const KiwoTask<>* await_resume() const noexcept { return task; }

    const KiwoTask<>* task = nullptr;
};
}  // namespace detail

/// Awaits an engine asynchronous operation: done at once if the operation is; otherwise the flow
/// resumes on the first frame that finds it done.
class AsyncOperationAwaiter {
public:
    explicit AsyncOperationAwaiter(std::shared_ptr<engine::AsyncOperation> asyncOperation);

    bool await_ready() const { return _asyncOperation->IsDone(); }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> flow) const {
        static_assert(std::is_base_of_v<util::RefCounted, Promise>,
                      "operations are awaited in flows returning IKiwoTask or FireAndForget");
        detail::OperationCheck<Promise>::Post(_asyncOperation, util::Ref<Promise>(&flow.promise()));
    }

    void await_resume() const noexcept {}

private:
    std::shared_ptr<engine::AsyncOperation> _asyncOperation;
};

/// Engine asynchronous operations as tasks.
struct AsyncOperationAwaiterExtensions {
    static AsyncOperationAwaiter GetAwaiter(std::shared_ptr<engine::AsyncOperation> asyncOperation) {
        return AsyncOperationAwaiter(std::move(asyncOperation));
    }

    /// A task that resolves when the operation is done, reporting its progress to the tracker once
    /// per frame meanwhile and exactly 1 at the end. An absent operation or tracker rejects it.
    /// Disposing the task stops the reports on the next frame. The flow lets go of the operation
    /// and the tracker when it ends, even while its task is still held.
    static IKiwoTask<> WithProgressTracker(std::shared_ptr<engine::AsyncOperation> asyncOperation,
                                           std::shared_ptr<IProgressTracker<float>> progressTracker);
};

}  // namespace tasks
