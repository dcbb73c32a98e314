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
    if (!asyncOperation) throw util::ArgumentNullException("asyncOperation");
    if (!progressTracker) throw util::ArgumentNullException("progressTracker");
    while (!asyncOperation->IsDone()) {
        progressTracker->ReportProgress(asyncOperation->Progress());
        co_await engine::NextFrame{};
    }
    progressTracker->ReportProgress(1.0f);
}

}  // namespace tasks
