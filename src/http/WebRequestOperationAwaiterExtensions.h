#pragma once

#include <coroutine>
#include <memory>
#include <type_traits>

#include "engine/net/WebRequest.h"
#include "tasks/AsyncOperationAwaiterExtensions.h"
#include "tasks/IKiwoTask.h"
#include "tasks/ProgressTracker.h"

namespace http {

/// Awaits an engine web request: done at once if the request is; otherwise the flow resumes on
/// the first frame that finds it done (a response of any status, a network error, a time-out, an
/// abort, or a disposal or the end of its system while in flight). A request that is never sent
/// keeps the flow waiting. The await gives the request back.
class WebRequestOperationAwaiter {
public:
    explicit WebRequestOperationAwaiter(std::shared_ptr<engine::WebRequest> webRequestOperation);

    bool await_ready() const { return _webRequest->IsDone(); }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> flow) const {
        static_assert(std::is_base_of_v<util::RefCounted, Promise>,
                      "web requests are awaited in flows returning IKiwoTask or FireAndForget");
        tasks::detail::OperationCheck<Promise>::Post(_webRequest, util::Ref<Promise>(&flow.promise()));
    }

    std::shared_ptr<engine::WebRequest> await_resume() const noexcept { return _webRequest; }

private:
    std::shared_ptr<engine::WebRequest> _webRequest;
};

/// Engine web requests as tasks.
struct WebRequestOperationAwaiterExtensions {
    static WebRequestOperationAwaiter GetAwaiter(std::shared_ptr<engine::WebRequest> webRequestOperation) {
        return WebRequestOperationAwaiter(std::move(webRequestOperation));
    }

    /// A task that resolves with the request once it is done, whatever its result (the caller
    /// reads `Result()`), reporting the request's progress to the tracker once per frame meanwhile
    /// and exactly 1 at the end. An absent request or tracker rejects it. Disposing the task stops
    /// the reports on the next frame. The flow lets go of the request and the tracker when it
    /// ends, even while its task is still held; should the engine's work queue go away first, the
    /// task stays pending and lets go of whatever waits on it.
    static tasks::IKiwoTask<std::shared_ptr<engine::WebRequest>> WithProgressTracker(
        std::shared_ptr<engine::WebRequest> webRequestOperation,
        std::shared_ptr<tasks::IProgressTracker<float>> progressTracker);
};

}  // namespace http
