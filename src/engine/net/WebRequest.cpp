/*
 * Runs one HTTP exchange on a curl easy handle, from checked settings to buffered results. The
 * setters keep their values in members until Send() has Configure() apply them and hands the
 * request to its system. While the system polls, curl feeds the response to ReceiveHeader() and
 * ReceiveBody(); the exchange ends in Finish() or FinishAborted(), which record the outcome before
 * Release() frees the handle. Notification is a separate, later step, so a request can be done but
 * not yet notified.
 */
#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <stdexcept>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/net/WebRequestSystem.h"
#include "util/Errors.h"

namespace engine {

// curl is given the address of _errorBuffer, a 256-byte array, but no size, so a larger
// requirement has to fail the build.
static_assert(CURL_ERROR_SIZE <= 256, "the error buffer of a request is too small for curl");

namespace {

constexpr std::array<std::string_view, 5> Methods{"GET", "POST", "PUT", "DELETE", "HEAD"};

// Folds ASCII letters only, so comparisons do not depend on the locale as std::tolower does.
char Lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool IsControl(char c) noexcept {
    // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative and
    // pass for a control character.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

/// The characters of an HTTP token (a header name).
bool IsTokenChar(char c) noexcept {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Cuts line ends at the back only, where header lines carry them: " text/html\r\n" becomes
// "text/html". The result points into the caller's buffer.
std::string_view Trim(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

CURL* Easy(void* handle) noexcept { return static_cast<CURL*>(handle); }

struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};

struct CurlStringDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};

void ValidateMethod(const std::string& method) {
    if (std::find(Methods.begin(), Methods.end(), method) == Methods.end()) {
        throw util::ArgumentException("'" + method + "' is not a supported method (GET, POST, PUT, DELETE or HEAD)",
                                      "method");
    }
}

void ValidateUri(const std::string& uri) {
    if (uri.empty()) throw util::ArgumentException("The URI is empty", "uri");
    // NUL counts as a control character too, so c_str() below can not cut the URI short.
    if (std::any_of(uri.begin(), uri.end(), [](char c) { return IsControl(c) || c == ' '; })) {
        throw util::ArgumentException("The URI holds spaces or control characters", "uri");
    }
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) throw std::bad_alloc();
    // The flag lets the parser accept schemes curl does not support, which leaves their refusal to
    // the scheme check below. No default scheme is asked for, so "example.com/a" fails here.
    if (curl_url_set(url.get(), CURLUPART_URL, uri.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        throw util::ArgumentException("'" + uri + "' is not a valid absolute URI", "uri");
    }
    char* rawScheme = nullptr;
    curl_url_get(url.get(), CURLUPART_SCHEME, &rawScheme, 0);
    const std::unique_ptr<char, CurlStringDeleter> scheme(rawScheme);
    if (!scheme || !(EqualsIgnoreCase(scheme.get(), "http") || EqualsIgnoreCase(scheme.get(), "https"))) {
        throw util::ArgumentException("'" + uri + "' is not an http or https URI", "uri");
    }
    char* rawHost = nullptr;
    curl_url_get(url.get(), CURLUPART_HOST, &rawHost, 0);
    const std::unique_ptr<char, CurlStringDeleter> host(rawHost);
    if (!host || host.get()[0] == '\0') throw util::ArgumentException("'" + uri + "' names no host", "uri");
}

// curl_easy_setopt reads its value through C varargs, so T must be exactly the type the option
// expects: hence 1L instead of 1 at the callers.
template <class T>
void SetOption(CURL* handle, CURLoption option, T value) {
    const CURLcode result = curl_easy_setopt(handle, option, value);
    if (result != CURLE_OK) {
        throw std::runtime_error(std::string("Could not set up the web transfer: ") + curl_easy_strerror(result));
    }
}

}  // namespace

std::shared_ptr<WebRequest> WebRequest::Create(std::string uri, std::string method) {
    return Create(std::move(uri), std::move(method), WebRequestSystem::Current());
}

// Both checks run before a curl handle exists. std::make_shared could not reach the private
// constructor, and Send() needs the shared ownership set up here.
std::shared_ptr<WebRequest> WebRequest::Create(std::string uri, std::string method, WebRequestSystem& system) {
    ValidateMethod(method);
    ValidateUri(uri);
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(uri), std::move(method), system));
}

// _system is a plain pointer that does not keep the system alive. _systemToken expires once the
// system's destructor drops its token, which shows that the pointer is no longer usable.
WebRequest::WebRequest(std::string uri, std::string method, WebRequestSystem& system)
    : _uri(std::move(uri)), _method(std::move(method)), _system(&system), _systemToken(system.Token()) {
    _handle = curl_easy_init();
    if (!_handle) throw std::runtime_error("Could not create a web transfer");
}

WebRequest::~WebRequest() { Dispose(); }

void WebRequest::ThrowUnlessConfigurable(const char* what) const {
    if (_disposed) throw util::ObjectDisposedException("WebRequest");
    if (_sent)
        throw util::InvalidOperationException(std::string(what) + " can not be changed once the request is sent");
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    ThrowUnlessConfigurable("The request headers");
    if (name.empty()) throw util::ArgumentException("The header name is empty", "name");
    if (!std::all_of(name.begin(), name.end(), IsTokenChar)) {
        throw util::ArgumentException(
            "The header name '" + std::string(name) + "' holds characters not allowed in a header name", "name");
    }
    if (EqualsIgnoreCase(name, "Content-Length") || EqualsIgnoreCase(name, "Transfer-Encoding")) {
        throw util::ArgumentException("The header '" + std::string(name) + "' follows from the upload data", "name");
    }
    if (std::any_of(value.begin(), value.end(), [](char c) { return IsControl(c) && c != '\t'; })) {
        throw util::ArgumentException(
            "The value of header '" + std::string(name) + "' holds line breaks or other control characters", "value");
    }
    // Keeps one entry per name, in its first spelling and position: "Accept" followed by "ACCEPT"
    // leaves "Accept" with the second value.
    for (auto& [existingName, existingValue] : _requestHeaders) {
        if (EqualsIgnoreCase(existingName, name)) {
            existingValue.assign(value);
            return;
        }
    }
    _requestHeaders.emplace_back(std::string(name), std::string(value));
}

void WebRequest::SetUploadData(std::vector<std::uint8_t> bytes, std::string contentType) {
    ThrowUnlessConfigurable("The upload data");
    if (_method == "GET" || _method == "HEAD") {
        throw util::InvalidOperationException("A " + _method + " request carries no body");
    }
    if (std::any_of(contentType.begin(), contentType.end(), IsControl)) {
        throw util::ArgumentException("The content type holds line breaks or other control characters", "contentType");
    }
    if (!contentType.empty()) SetRequestHeader("Content-Type", contentType);
    _upload = std::move(bytes);
    // Set for empty bytes too. It matters for DELETE, which sends a body only with this flag; POST
    // and PUT send one regardless.
    _hasUpload = true;
}

void WebRequest::SetTimeoutSeconds(int seconds) {
    ThrowUnlessConfigurable("The time-out");
    if (seconds < 0) throw util::ArgumentException("The time-out can not be negative", "seconds");
    _timeoutSeconds = seconds;
}

void WebRequest::OnCompleted(CompletedHandler handler) {
    if (!handler) throw util::ArgumentNullException("handler");
    if (_disposed) throw util::ObjectDisposedException("WebRequest");
    // Tests _notified rather than _done: a request that is done but still waits for Poll() queues
    // the handler for Notify().
    if (!_notified) {
        _handlers.push_back(std::move(handler));
        return;
    }
    try {
        handler(*this);
    } catch (...) {
        ConsoleLog::Exception(std::current_exception(), "Completed notification of " + _method + " " + _uri);
    }
}

// The system receives a shared reference that keeps the request alive in flight. _sent is set
// last, so an exception from Configure() or Start() leaves the request unsent.
void WebRequest::Send() {
    if (_disposed) throw util::ObjectDisposedException("WebRequest");
    if (_sent) throw util::InvalidOperationException("The request was sent already");
    if (_systemToken.expired()) {
        throw util::InvalidOperationException("The web request system of this request no longer exists");
    }
    Configure();
    _system->Start(shared_from_this());
    _sent = true;
}

// Turns the stored settings into curl options. curl copies strings such as the URL but keeps the
// addresses of this object, _errorBuffer, _upload and the header list, so these must stay valid
// until Release() cleans up the handle.
void WebRequest::Configure() {
    CURL* handle = Easy(_handle);
    _errorBuffer[0] = '\0';

    SetOption(handle, CURLOPT_URL, _uri.c_str());
    SetOption(handle, CURLOPT_PRIVATE, static_cast<void*>(this));
    SetOption(handle, CURLOPT_ERRORBUFFER, _errorBuffer.data());
    SetOption(handle, CURLOPT_NOSIGNAL, 1L);
    SetOption(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(handle, CURLOPT_FOLLOWLOCATION, 0L);
    const std::string userAgent = std::string(ApplicationInfo::ProductName()) + "/" + std::string(ApplicationInfo::Version());
    SetOption(handle, CURLOPT_USERAGENT, userAgent.c_str());  // curl keeps a copy
    SetOption(handle, CURLOPT_TIMEOUT, static_cast<long>(_timeoutSeconds));
    SetOption(handle, CURLOPT_WRITEFUNCTION, &WebRequest::ReceiveBody);
    SetOption(handle, CURLOPT_WRITEDATA, static_cast<void*>(this));
    SetOption(handle, CURLOPT_HEADERFUNCTION, &WebRequest::ReceiveHeader);
    SetOption(handle, CURLOPT_HEADERDATA, static_cast<void*>(this));

    // A body is sent the way curl posts one, under the request's own method; an empty body
    // still goes out as "Content-Length: 0" (servers want one on POST and PUT).
    const bool sendsBody = _hasUpload || _method == "POST" || _method == "PUT";
    if (_method == "HEAD") {
        SetOption(handle, CURLOPT_NOBODY, 1L);
    } else if (_method == "GET") {
        SetOption(handle, CURLOPT_HTTPGET, 1L);
    } else {
        // This option swaps only the verb: a PUT is a curl POST transfer sent as "PUT", and a
        // DELETE without upload data is a bodiless transfer sent as "DELETE".
        if (_method != "POST") SetOption(handle, CURLOPT_CUSTOMREQUEST, _method.c_str());
        if (sendsBody) {
            // data() of an empty vector may be null, and null POSTFIELDS would make curl ask its
            // read callback for the body, so an empty body points at this byte.
            static const char empty = '\0';
            // With an explicit size the body may hold zero bytes; otherwise curl would measure it
            // with strlen.
            SetOption(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_upload.size()));
            SetOption(handle, CURLOPT_POSTFIELDS,
                      _upload.empty() ? &empty : reinterpret_cast<const char*>(_upload.data()));
        }
    }

    bool hasContentType = false;
    bool hasExpect = false;
    // A failed append returns null and leaves the old list intact, so _headerList changes only on
    // success and Release() can still free it.
    auto append = [this](const std::string& line) {
        curl_slist* list = curl_slist_append(_headerList, line.c_str());
        if (!list) throw std::bad_alloc();
        _headerList = list;
    };
    for (const auto& [name, value] : _requestHeaders) {
        hasContentType = hasContentType || EqualsIgnoreCase(name, "Content-Type");
        hasExpect = hasExpect || EqualsIgnoreCase(name, "Expect");
        // "Name:" would tell curl to drop the header; "Name;" sends it with an empty value.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    if (sendsBody) {
        // No made-up form content type, and no waiting for "100 Continue" before large bodies.
        if (!hasContentType) append("Content-Type:");
        if (!hasExpect) append("Expect:");
    }
    if (_headerList) SetOption(handle, CURLOPT_HTTPHEADER, _headerList);
}

void WebRequest::Abort() {
    if (!_sent || _done || _disposed) return;
    const auto self = shared_from_this();
    // Has to come before FinishAborted(): Stop() finds the transfer by _handle and detaches it
    // from the multi handle, and FinishAborted() then frees it.
    _system->Stop(*this, true);
    FinishAborted();
}

void WebRequest::Dispose() {
    if (_disposed) return;
    _disposed = true;
    // The system may hold the last reference; keep the request alive until this call ends.
    const auto self = weak_from_this().lock();
    // No token test is needed here: the system's destructor finishes its active requests, so one
    // that is sent but not done still has its system.
    if (_sent && !_done) {
        _system->Stop(*this, false);
        FinishAborted();
    } else if (_done && !_notified && !_systemToken.expired()) {
        // An aborted request may still be queued for the next Poll(); this takes it out again.
        _system->Forget(*this);
    }
    // Also silences a request that the current Poll() has completed but not yet notified: Notify()
    // then finds no handlers.
    _handlers.clear();
    Release();
}

float WebRequest::Progress() const {
    if (_done) return 1.0f;
    if (!_sent || !_handle) return 0.0f;
    curl_off_t length = -1;
    // curl reports -1 for an unknown length. With 512 of 2048 bytes received the result is 0.25.
    if (curl_easy_getinfo(Easy(_handle), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0) {
        return 0.0f;
    }
    return std::min(1.0f, static_cast<float>(static_cast<double>(_body.size()) / static_cast<double>(length)));
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [headerName, value] : _responseHeaders) {
        if (!EqualsIgnoreCase(headerName, name)) continue;
        if (found) {
            *found += ", ";
            *found += value;
        } else {
            found = value;
        }
    }
    return found;
}

std::string_view WebRequestResultName(WebRequestResult result) noexcept {
    switch (result) {
        case WebRequestResult::InProgress: return "InProgress";
        case WebRequestResult::Success: return "Success";
        case WebRequestResult::ConnectionError: return "ConnectionError";
        case WebRequestResult::ProtocolError: return "ProtocolError";
        case WebRequestResult::DataProcessingError: return "DataProcessingError";
    }
    return "Unknown";
}

WebRequestResult WebRequest::Result() const noexcept {
    if (!_done) return WebRequestResult::InProgress;
    // Tested before _error, because running out of memory sets an error text too and would
    // otherwise read as ConnectionError.
    if (_outOfMemory) return WebRequestResult::DataProcessingError;
    if (!_error.empty()) return WebRequestResult::ConnectionError;
    if (_responseCode >= 400) return WebRequestResult::ProtocolError;
    return WebRequestResult::Success;
}

std::string WebRequest::ResultError() const {
    switch (Result()) {
        case WebRequestResult::ConnectionError:
        case WebRequestResult::DataProcessingError: return _error;
        case WebRequestResult::ProtocolError:
            return _statusLine.empty() ? "HTTP error " + std::to_string(_responseCode) : _statusLine;
        default: return {};
    }
}

// Reads the response code first, since Release() frees the handle. On failure the most specific
// text wins: the memory shortage, then curl's detailed message, then its general text for the
// code.
void WebRequest::Finish(int curlResult) {
    const auto result = static_cast<CURLcode>(curlResult);
    long code = 0;
    curl_easy_getinfo(Easy(_handle), CURLINFO_RESPONSE_CODE, &code);
    _responseCode = code;
    if (result == CURLE_OK) {
        _error.clear();
        _downloadDone = true;
    } else if (_outOfMemory) {
        _error = "Out of memory while receiving the response";
    } else if (_errorBuffer[0] != '\0') {
        _error = _errorBuffer.data();
    } else {
        _error = curl_easy_strerror(result);
    }
    _done = true;
    Release();
}

// The caller must have detached the transfer already, because Release() frees it. A status that
// had arrived is kept: an abort during the body of a 200 response leaves the code at 200, while
// Result() gives ConnectionError.
void WebRequest::FinishAborted() {
    long code = 0;
    if (_handle) curl_easy_getinfo(Easy(_handle), CURLINFO_RESPONSE_CODE, &code);
    _responseCode = code;
    _error = "Request aborted";
    _done = true;
    Release();
}

void WebRequest::Notify() {
    if (_notified) return;
    _notified = true;
    std::vector<CompletedHandler> handlers;
    // Handlers may call Dispose(), which clears _handlers, so the loop walks a list of its own. As
    // _notified is already set, a handler added meanwhile is called at once by OnCompleted().
    handlers.swap(_handlers);
    for (CompletedHandler& handler : handlers) {
        try {
            handler(*this);
        } catch (...) {
            ConsoleLog::Exception(std::current_exception(), "Completed notification of " + _method + " " + _uri);
        }
    }
}

void WebRequest::Release() noexcept {
    // The results are copied out, so the transfer goes at once; the connection it used stays in
    // the system's cache for the next request.
    if (_handle) {
        // Goes first, as the handle still refers to the header list and upload body freed below.
        curl_easy_cleanup(Easy(_handle));
        _handle = nullptr;
    }
    if (_headerList) {
        curl_slist_free_all(_headerList);
        _headerList = nullptr;
    }
    std::vector<std::uint8_t>().swap(_upload);
}

// A return value other than the length offered makes curl end the transfer with a write error.
// Running out of memory is reported that way, as the exception must not unwind through curl's C
// code, and _outOfMemory tells Finish() the real cause.
std::size_t WebRequest::ReceiveBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<WebRequest*>(self);
    const std::size_t length = size * count;
    try {
        request._body.insert(request._body.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        request._outOfMemory = true;
        return 0;
    }
    return length;
}

// curl passes one complete header line per call, including its line end but without a terminating
// zero.
std::size_t WebRequest::ReceiveHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<WebRequest*>(self);
    const std::size_t length = size * count;
    try {
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            // A new response begins (after an interim 1xx one): only the final one's headers count.
            request._responseHeaders.clear();
            request._statusLine = std::string(Trim(line));
            return length;
        }
        // A line that begins with a blank continues the previous value: "X-A: one" followed by "
        // two" gives "one two".
        if ((line.starts_with(' ') || line.starts_with('\t')) && !request._responseHeaders.empty()) {
            const std::string_view more = Trim(line);
            if (!more.empty()) {
                auto& value = request._responseHeaders.back().second;
                value += ' ';
                value += more;
            }
            return length;
        }
        const std::size_t colon = line.find(':');
        // Skips lines without a name, among them the blank line that ends the headers.
        if (colon == std::string_view::npos || colon == 0) return length;
        request._responseHeaders.emplace_back(std::string(line.substr(0, colon)),
                                              std::string(Trim(line.substr(colon + 1))));
    } catch (const std::bad_alloc&) {
        request._outOfMemory = true;
        return 0;
    }
    return length;
}

}  // namespace engine
