/*
 * Wraps an engine web request so that a coroutine can await it, or follow its progress as a task
 * by polling it frame by frame. The constructor refuses a null request because the awaiter's other
 * methods dereference the pointer without a test.
 */
#include "http/WebRequestOperationAwaiterExtensions.h"

#include "engine/core/NextFrame.h"
#include "util/Errors.h"

namespace http {

using namespace tasks;

WebRequestOperationAwaiter::WebRequestOperationAwaiter(std::shared_ptr<engine::WebRequest> webRequestOperation)
    : _webRequest(std::move(webRequestOperation)) {
    if (!_webRequest) throw util::ArgumentNullException("webRequestOperation");
}

IKiwoTask<std::shared_ptr<engine::WebRequest>> WebRequestOperationAwaiterExtensions::WithProgressTracker(
    std::shared_ptr<engine::WebRequest> webRequestOperation, std::shared_ptr<IProgressTracker<float>> progressTracker) {
    // Held by the body, not by the parameters, which live as long as the flow's task.
    auto request = std::move(webRequestOperation);
    const auto tracker = std::move(progressTracker);
    if (!request) throw util::ArgumentNullException("webRequestOperation");
    if (!tracker) throw util::ArgumentNullException("progressTracker");
    const KiwoTask<>* self = co_await detail::OwnTask{};
    while (!request->IsDone()) {
        tracker->ReportProgress(request->Progress());
        co_await engine::NextFrame{};
        // Tested straight after the resume, before the tracker is touched again, so a task settled
        // during the wait gets no further report, not even the final 1.
        if (self->Status() != KiwoTaskStatus::Pending) co_return nullptr;  // disposed meanwhile
    }
    tracker->ReportProgress(1.0f);
    co_return std::move(request);
}

}  // namespace http
