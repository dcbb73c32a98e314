#pragma once

#include <coroutine>
#include <memory>
#include <type_traits>

#include "engine/core/AsyncOperation.h"
#include "engine/core/MainThread.h"
#include "tasks/IKiwoTask.h"
#include "tasks/ProgressTracker.h"

namespace tasks {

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
        Poll(_asyncOperation, util::Ref<Promise>(&flow.promise()));
    }

    void await_resume() const noexcept {}

private:
    template <class Promise>
    static void Poll(std::shared_ptr<engine::AsyncOperation> operation, util::Ref<Promise> flow) {
        engine::MainThread::Post([operation = std::move(operation), flow = std::move(flow)]() mutable {
            if (operation->IsDone()) {
                std::coroutine_handle<Promise>::from_promise(*flow).resume();
            } else {
                Poll(std::move(operation), std::move(flow));
            }
        });
    }

    std::shared_ptr<engine::AsyncOperation> _asyncOperation;
};

/// Engine asynchronous operations as tasks.
struct AsyncOperationAwaiterExtensions {
    static AsyncOperationAwaiter GetAwaiter(std::shared_ptr<engine::AsyncOperation> asyncOperation) {
        return AsyncOperationAwaiter(std::move(asyncOperation));
    }

    /// A task that resolves when the operation is done, reporting its progress to the tracker once
    /// per frame meanwhile and exactly 1 at the end. An absent operation or tracker rejects it.
    static IKiwoTask<> WithProgressTracker(std::shared_ptr<engine::AsyncOperation> asyncOperation,
                                           std::shared_ptr<IProgressTracker<float>> progressTracker);
};

}  // namespace tasks
