#pragma once

#include <memory>
#include <cstdint>
#include <map>

#include "engine/net/WebRequest.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "http/HttpSettings.h"
#include "http/IRequestResponseManager.h"
#include "http/WebHTTPRequest.h"

namespace http {

/// Sends HTTP requests through the engine's web requests. Every request that reaches an end,
/// whatever its status, resolves its task with the response (status 0 when no complete response
/// arrived); only a cancellation rejects it. Main thread only.
class WebRequestConnection final : public IRequestResponseManager<HttpRequest, HttpResponse> {
public:
    /// Default settings: no request timeout.
    WebRequestConnection() = default;
    explicit WebRequestConnection(HttpSettings settings) : _settings(settings) {}
    /// Disposes the connection: requests still in flight are cancelled.
    ~WebRequestConnection() override;
    WebRequestConnection(const WebRequestConnection&) = delete;
    WebRequestConnection& operator=(const WebRequestConnection&) = delete;

    /// Sends `request` and returns the task of its response. A token cancelled already gives the
    /// shared cancelled task and sends nothing. After `Dispose` raises the disposed-object error;
    /// an absent request raises the missing-argument error "request"; a request the engine cannot
    /// take (a bad header, a body on GET) raises the engine's error and registers nothing.
    tasks::IKiwoTask<HttpResponsePtr> RegisterRequest(HttpRequestPtr request, tasks::CancellationToken token) override;
    /// Cancels every request in flight: their tasks are rejected with a task-cancelled error.
    /// After `Dispose` raises the disposed-object error.
    void CancelAllRequests() override;
    /// Cancels every request in flight and refuses further use; later calls do nothing.
    void Dispose();

    /// The settings.
    const HttpSettings& Settings() const noexcept { return _settings; }
    /// How many requests are in flight.
    std::size_t ExecutingCount() const noexcept { return _executingRequests.size(); }

private:
    using Record = std::shared_ptr<WebHTTPRequest>;

    void ThrowIfWasDisposed() const;
    std::shared_ptr<engine::WebRequest> ConstructWebRequest(const HttpRequest& request) const;
    /// The record registered as `id`, when it is still in flight.
    Record Executing(std::uint64_t id) const;
    void MakeResponse(const Record& record);
    void CancleRequest(const Record& record);

    bool _wasDisposed = false;
    const HttpSettings _settings;
    /// The requests in flight by registration number, so they are cancelled in the order sent.
    std::map<std::uint64_t, Record> _executingRequests;
    std::uint64_t _lastId = 0;
};

}  // namespace http
