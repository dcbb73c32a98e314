/*
 * Carries HTTP messages over engine web requests and settles one task for each. RegisterRequest
 * builds the engine request, files a record in the map of executing requests and sends it; the
 * record then ends either in MakeResponse, when the engine reports completion, or in
 * CancleRequest, through the caller's token or a cancellation of all. Both take the record out of
 * the map before they settle its task, so whichever comes second finds nothing to do. Disposal
 * cancels what is left and makes later registrations raise an error.
 */
#include "http/WebRequestConnection.h"

#include <chrono>
#include <exception>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace http {

using namespace tasks;

WebHTTPRequest::WebHTTPRequest(std::shared_ptr<engine::WebRequest> webRequest, HttpRequestPtr requestMessage)
    : WebRequest(std::move(webRequest)), RequestMessage(std::move(requestMessage)) {
    if (!WebRequest) throw util::ArgumentNullException("webRequest");
    if (!RequestMessage) throw util::ArgumentNullException("requestMessage");
}

WebRequestConnection::~WebRequestConnection() {
    // An exception leaving a destructor would end the program, so a failure while cancelling is
    // only logged.
    try {
        Dispose();
    } catch (...) {
        engine::ConsoleLog::Exception(std::current_exception(), "Disposing a web request connection");
    }
}

void WebRequestConnection::ThrowIfWasDisposed() const {
    if (_wasDisposed) throw util::ObjectDisposedException("http::WebRequestConnection");
}

IKiwoTask<HttpResponsePtr> WebRequestConnection::RegisterRequest(HttpRequestPtr request, CancellationToken token) {
    ThrowIfWasDisposed();
    if (!request) throw util::ArgumentNullException("request");
    if (token.IsCancellationRequested()) return KiwoTasksUtilities::GetCanceledTask<HttpResponsePtr>();

    auto record = std::make_shared<WebHTTPRequest>(ConstructWebRequest(*request), request);
    const std::uint64_t id = ++_lastId;
    record->Id = id;
    // Filed before the token and the engine get their callables, because those look the record up
    // by number: one that ran during registration would otherwise find nothing and the task would
    // stay pending.
    _executingRequests.emplace(id, record);
    // The callables find the record by its number: once it has ended they do nothing, and the
    // connection disposes them (with the engine request) whenever a record ends.
    try {
        if (token.CanBeCanceled()) {
            record->TokenRegistration = token.Register([this, id] {
                if (auto pending = Executing(id)) CancleRequest(pending);
            });
        }
        record->WebRequest->Send();
        record->WebRequest->OnCompleted([this, id](engine::WebRequest&) {
            if (auto finished = Executing(id)) MakeResponse(finished);
        });
    } catch (...) {
        // Not sent: nothing is left behind, and the caller gets the error instead of a task.
        _executingRequests.erase(id);
        // The callable captures this connection, so it must not stay with a token that may live
        // longer.
        record->TokenRegistration.Dispose();
        record->WebRequest->Dispose();
        throw;
    }
    return record->CompletionSource.ResultTask();
}

std::shared_ptr<engine::WebRequest> WebRequestConnection::ConstructWebRequest(const HttpRequest& request) const {
    const std::string& method = request.Method.Method();
    auto webRequest = engine::WebRequest::Create(request.RequestUri, method);
    // The engine buffers every body; a HEAD request gets no body, so it is never read as one.
    for (const auto& [name, values] : request.Headers) {
        if (!values.empty()) webRequest->SetRequestHeader(name, values.front());
    }
    if (request.Content) {
        const HttpContent& content = *request.Content;
        for (const auto& [name, values] : content.Headers()) {
            // The type goes with the body; the length comes from the body itself.
            if (HttpHeaders::EqualsIgnoreCase(name, "Content-Type") ||
                HttpHeaders::EqualsIgnoreCase(name, "Content-Length") || values.empty()) {
                continue;
            }
            webRequest->SetRequestHeader(name, values.front());
        }
        // An empty body uploads nothing, and since the loop above skips Content-Type, the type is
        // then not set either.
        if (!content.Bytes().empty()) {
            const auto type = content.Headers().FirstValue("Content-Type");
            webRequest->SetUploadData(content.Bytes(), type ? *type : "application/octet-stream");
        }
    }
    if (_settings.RequestTimeout) {
        // The cast drops fractions of a second: 2.5 seconds become 2.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*_settings.RequestTimeout);
        webRequest->SetTimeoutSeconds(static_cast<int>(seconds.count()));
    }
    return webRequest;
}

WebRequestConnection::Record WebRequestConnection::Executing(std::uint64_t id) const {
    const auto found = _executingRequests.find(id);
    return found == _executingRequests.end() ? nullptr : found->second;
}

void WebRequestConnection::MakeResponse(const Record& record) {
    if (record->CompletionSource.ResultTask().Status() != KiwoTaskStatus::Pending) return;
    // Removed before the task is settled at the end, so the caller's handlers no longer count this
    // request as executing and a late cancellation cannot find it.
    _executingRequests.erase(record->Id);
    record->TokenRegistration.Dispose();

    engine::WebRequest& webRequest = *record->WebRequest;
    auto response = std::make_shared<HttpResponse>();
    const auto result = webRequest.Result();
    // A transfer that broke off (refused, timed out, cut mid-body) brought no complete response,
    // whatever status line it may have read first: it must not pass for a success.
    const bool completeResponse =
        result == engine::WebRequestResult::Success || result == engine::WebRequestResult::ProtocolError;
    // A protocol error keeps the code the server sent, while a transfer cut off after a 200 status
    // line reports 0.
    response->StatusCode = completeResponse ? static_cast<int>(webRequest.ResponseCode()) : 0;
    response->RequestMessage = record->RequestMessage;
    if (auto error = webRequest.ResultError(); !error.empty()) response->ReasonPhrase = std::move(error);
    if (record->RequestMessage->Method.Method() != "HEAD" && webRequest.IsDownloadDone()) {
        response->Content.emplace(webRequest.DownloadedBytes());
    }
    // The engine gives one flat list of headers, so each is offered to the response and, when
    // there is a body, to its content as well.
    for (const auto& [name, value] : webRequest.ResponseHeaders()) {
        response->Headers.TryAddWithoutValidation(name, value);
        if (response->Content) response->Content->Headers().TryAddWithoutValidation(name, value);
    }
    // The result, body and headers have all been read by now, so the engine request can be
    // released before handlers of the task run.
    webRequest.Dispose();
    record->CompletionSource.SetValue(std::move(response));
}

void WebRequestConnection::CancleRequest(const Record& record) {
    if (record->CompletionSource.ResultTask().Status() != KiwoTaskStatus::Pending) return;
    _executingRequests.erase(record->Id);
    record->TokenRegistration.Dispose();
    // The record has already left the map, so a completion raised by the abort finds no record and
    // cannot turn the cancellation into a response.
    record->WebRequest->Abort();
    record->WebRequest->Dispose();
    record->CompletionSource.CancelTask();
}

void WebRequestConnection::CancelAllRequests() {
    ThrowIfWasDisposed();
    // Settling a task can run caller code that registers new requests, and CancleRequest erases
    // from the map, so the loop walks a copy. The copy also keeps the records alive once the map
    // is cleared; a request registered meanwhile is not in it and is left alone.
    std::vector<Record> snapshot;
    snapshot.reserve(_executingRequests.size());
    for (const auto& entry : _executingRequests) snapshot.push_back(entry.second);
    _executingRequests.clear();
    for (const Record& record : snapshot) CancleRequest(record);
}

void WebRequestConnection::Dispose() {
    if (_wasDisposed) return;
    // Must come before the flag is set, because CancelAllRequests raises the disposed-object error
    // once it is.
    CancelAllRequests();
    _wasDisposed = true;
}

}  // namespace http
