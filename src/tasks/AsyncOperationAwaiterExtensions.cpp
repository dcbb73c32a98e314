#include "tasks/AsyncOperationAwaiterExtensions.h"

#include "engine/core/NextFrame.h"
#include "util/Errors.h"

namespace tasks {

AsyncOperationAwaiter::AsyncOperationAwaiter(std::shared_ptr<engine::AsyncOperation> asyncOperation)
    : _asyncOperation(std::move(asyncOperation)) {
    if (!_asyncOperation) throw util::ArgumentNullException("asyncOperation");
}

IKiwoTask<> AsyncOperationAwaiterExtensions::WithProgressTracker(
    std::shared_ptr<engine::AsyncOperation> asyncOperation, std::shared_ptr<IProgressTracker<float>> progressTracker) {
    // Locals of the body, not the parameters, hold them: a parameter lives as long as the flow's
    // task, so a tracker whose handlers refer to that task would keep both alive for good.
    const auto operation = std::move(asyncOperation);
    const auto tracker = std::move(progressTracker);
    if (!operation) throw util::ArgumentNullException("asyncOperation");
    if (!tracker) throw util::ArgumentNullException("progressTracker");
    const KiwoTask<>* self = co_await detail::OwnTask{};
    while (!operation->IsDone()) {
        tracker->ReportProgress(operation->Progress());
        co_await engine::NextFrame{};
        if (self->Status() != KiwoTaskStatus::Pending) co_return;  // disposed meanwhile
    }
    tracker->ReportProgress(1.0f);
}

}  // namespace tasks
