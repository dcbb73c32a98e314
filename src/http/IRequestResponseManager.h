#pragma once

#include <memory>

#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace http {

/// Hands in requests and gives back tasks of their responses.
template <class TRequest, class TResponse>
class IRequestResponseManager {
public:
    virtual ~IRequestResponseManager() = default;

    /// Sends `request`; the task ends with its response, or is rejected when `token` (or
    /// `CancelAllRequests`) cancels it first.
    virtual tasks::IKiwoTask<std::shared_ptr<TResponse>> RegisterRequest(std::shared_ptr<TRequest> request,
                                                                         tasks::CancellationToken token) = 0;
    /// Cancels every request in flight.
    virtual void CancelAllRequests() = 0;
};

}  // namespace http
