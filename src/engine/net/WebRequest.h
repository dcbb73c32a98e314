#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"

struct curl_slist;

namespace engine {

class WebRequestSystem;

/// How a web request ended.
enum class WebRequestResult {
    /// Not sent yet, or still running.
    InProgress,
    /// A response arrived with a status below 400.
    Success,
    /// No response: the host could not be reached, the connection broke, the time ran out or
    /// the request was aborted.
    ConnectionError,
    /// A response arrived with an HTTP error status (400 and above).
    ProtocolError,
    /// The response could not be taken in (memory ran out while receiving it).
    DataProcessingError,
};

/// The name of `result`: "InProgress", "Success", "ConnectionError", "ProtocolError" or
/// "DataProcessingError".
std::string_view WebRequestResultName(WebRequestResult result) noexcept;

/// One HTTP exchange (GET, POST, PUT, DELETE or HEAD) run by a `WebRequestSystem`: set it up,
/// `Send()` it, then read its results once `IsDone()` or from its completed notification, which
/// fires from the system's `Poll()`. The body of the response is buffered in memory.
///
/// TLS peers and host names are verified, redirects are not followed (a 3xx answer is the
/// result), and only http and https are spoken. While in flight the system holds a reference,
/// so a request that nobody else keeps still completes. For the main thread only.
class WebRequest final : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
public:
    /// What the completed notification calls; it gets the request that completed.
    using CompletedHandler = std::function<void(WebRequest&)>;
    /// Header lines as (name, value) pairs, in the order received.
    using HeaderList = std::vector<std::pair<std::string, std::string>>;

    /// A request for `uri` (http or https) with `method` ("GET", "POST", "PUT", "DELETE" or
    /// "HEAD"), bound to the current system. Anything else raises `util::ArgumentException`.
    static std::shared_ptr<WebRequest> Create(std::string uri, std::string method);
    /// The same, bound to `system`.
    static std::shared_ptr<WebRequest> Create(std::string uri, std::string method, WebRequestSystem& system);

    /// Disposes the request.
    ~WebRequest() override;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    /// The URI given at creation.
    const std::string& Uri() const noexcept { return _uri; }
    /// The method given at creation.
    const std::string& Method() const noexcept { return _method; }

    /// Sets a header of the request, replacing one of the same name (names compare without
    /// case). Names must be HTTP tokens and values must not hold line breaks or other control
    /// characters; Content-Length and Transfer-Encoding come from the upload data alone. A header
    /// that breaks these rules raises `util::ArgumentException`. Before `Send()` only.
    void SetRequestHeader(std::string_view name, std::string_view value);

    /// Sets the raw body to upload and, when `contentType` is not empty, the Content-Type header.
    /// Not for GET and HEAD requests (`util::InvalidOperationException`). Before `Send()` only.
    void SetUploadData(std::vector<std::uint8_t> bytes, std::string contentType);

    /// Limits the whole exchange to `seconds` (0, the default, means no limit); a request that
    /// runs out of time completes with curl's time-out error. Negative values raise
    /// `util::ArgumentException`. Before `Send()` only.
    void SetTimeoutSeconds(int seconds);
    /// The time limit in whole seconds, 0 for none.
    int TimeoutSeconds() const noexcept { return _timeoutSeconds; }

    /// Adds a handler to the completed notification, which fires exactly once per request: on a
    /// response of any status, a network error, a time-out or an abort (never after `Dispose()`).
    /// A handler added after the notification fired is called at once. Errors escaping a
    /// handler go to the console log.
    void OnCompleted(CompletedHandler handler);

    /// Hands the transfer to the system and returns at once; the exchange runs during the
    /// system's `Poll()` calls. A request is sent once: again raises
    /// `util::InvalidOperationException`, as does a request whose system no longer exists.
    void Send();

    /// Stops a request in flight at once: from then on it is done, with the error
    /// "Request aborted", and its completed notification fires from the system's next `Poll()`
    /// (never from inside `Abort`). Does nothing to a request not sent or already done.
    void Abort();

    /// Stops the request without any notification (a request in flight becomes done with the
    /// error "Request aborted"), drops the completed handlers and frees the curl transfer and
    /// the upload body. Results received stay readable; setting up or sending it afterwards
    /// raises `util::ObjectDisposedException`. Safe to call more than once.
    void Dispose();

    /// Whether `Send()` was called.
    bool IsSent() const noexcept { return _sent; }
    /// Whether the exchange is over (completed, failed or aborted) and the results are final.
    bool IsDone() const override { return _done; }
    /// Share of the body received: 1 once done, 0 while its length is unknown.
    float Progress() const override;

    /// The HTTP status of the response, 0 when there was no response.
    long ResponseCode() const noexcept { return _responseCode; }
    /// Empty when an HTTP exchange completed, whatever its status (a 404 too); otherwise what
    /// went wrong (curl's text for network errors and time-outs, "Request aborted" for aborts).
    const std::string& Error() const noexcept { return _error; }

    /// How the request ended (`InProgress` until it is done).
    WebRequestResult Result() const noexcept;
    /// What went wrong, by `Result()`: `Error()` for a connection or data processing error, the
    /// response's status line ("HTTP/1.1 500 Internal Server Error") for an HTTP error status,
    /// empty otherwise.
    std::string ResultError() const;

    /// The value of a response header, looked up without case; repeated headers are joined
    /// with ", ". No value when there is no such header.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    /// All headers of the final response, in the order received.
    const HeaderList& ResponseHeaders() const noexcept { return _responseHeaders; }

    /// The body received so far.
    const std::vector<std::uint8_t>& DownloadedBytes() const noexcept { return _body; }
    /// The body received so far, as text.
    std::string DownloadedText() const { return std::string(_body.begin(), _body.end()); }
    /// Whether the whole body arrived (the exchange completed without error).
    bool IsDownloadDone() const noexcept { return _downloadDone; }

private:
    friend class WebRequestSystem;

    WebRequest(std::string uri, std::string method, WebRequestSystem& system);

    void ThrowUnlessConfigurable(const char* what) const;
    void Configure();
    /// Records the outcome of a transfer that curl finished.
    void Finish(int curlResult);
    /// Records an abort (the transfer was taken out of curl already).
    void FinishAborted();
    /// Fires the completed notification, once.
    void Notify();
    /// Frees the curl transfer, the header list and the upload body.
    void Release() noexcept;

    static std::size_t ReceiveBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t ReceiveHeader(char* data, std::size_t size, std::size_t count, void* self);

    std::string _uri;
    std::string _method;
    WebRequestSystem* _system;
    std::weak_ptr<int> _systemToken;
    void* _handle = nullptr;
    curl_slist* _headerList = nullptr;

    HeaderList _requestHeaders;
    std::vector<std::uint8_t> _upload;
    bool _hasUpload = false;
    int _timeoutSeconds = 0;
    std::vector<CompletedHandler> _handlers;

    bool _sent = false;
    bool _done = false;
    bool _notified = false;
    bool _disposed = false;
    bool _downloadDone = false;
    bool _outOfMemory = false;
    long _responseCode = 0;
    std::string _error;
    std::string _statusLine;
    HeaderList _responseHeaders;
    std::vector<std::uint8_t> _body;
    std::array<char, 256> _errorBuffer{};
};

}  // namespace engine
