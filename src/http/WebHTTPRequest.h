#pragma once

#include <cstdint>
#include <memory>

#include "engine/net/WebRequest.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "tasks/CancellationToken.h"
#include "tasks/KiwoTaskCompletionSource.h"

namespace http {

/// One request in flight: the engine request that carries it, the message it was made from and
/// the source of the task its caller waits on.
struct WebHTTPRequest {
    /// Raises a missing-argument error naming "webRequest" or "requestMessage" when one is absent.
    WebHTTPRequest(std::shared_ptr<engine::WebRequest> webRequest, HttpRequestPtr requestMessage);

    /// The engine request.
    std::shared_ptr<engine::WebRequest> WebRequest;
    /// The request message.
    HttpRequestPtr RequestMessage;
    /// Completes the caller's task.
    tasks::KiwoTaskCompletionSource<HttpResponsePtr> CompletionSource;
    /// The connection's number for it, in the order registered.
    std::uint64_t Id = 0;
    /// The callable registered with the caller's token, removed once the request ends.
    tasks::CancellationTokenRegistration TokenRegistration;
};

}  // namespace http
