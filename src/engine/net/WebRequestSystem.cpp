/*
 * Drives many requests through one curl multi handle. Start() puts a request into _active, keyed
 * by its easy handle, and that entry holds a reference until Poll() sees the transfer end or
 * Stop() removes it. Aborted requests wait in _aborted for the next Poll(), which records the
 * results of finished transfers and then fires the notifications. Finish() alternates Poll() and
 * Wait() until nothing is active or its time is up.
 */
#include "engine/net/WebRequestSystem.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/core/ConsoleLog.h"
#include "engine/net/WebRequest.h"
#include "util/Errors.h"

namespace engine {

namespace {

/// libcurl's process-wide set-up, done once by whichever system comes first. It is never undone:
/// curl's global clean-up is not safe while other code of the process may still use curl.
void InitializeCurl() {
    static std::once_flag once;
    // An exception leaves the flag unset, so the next system tries the set-up again.
    std::call_once(once, [] {
        const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (result != CURLE_OK) {
            throw std::runtime_error(std::string("Could not initialize libcurl: ") + curl_easy_strerror(result));
        }
    });
}

CURLM* Multi(void* handle) noexcept { return static_cast<CURLM*>(handle); }

}  // namespace

WebRequestSystem::WebRequestSystem() : _multi(nullptr), _token(std::make_shared<int>(0)) {
    InitializeCurl();
    _multi = curl_multi_init();
    if (!_multi) throw std::runtime_error("Could not create the web transfer set");
}

WebRequestSystem::~WebRequestSystem() {
    // Pending notifications are dropped with their handlers (which may hold the requests).
    std::vector<std::shared_ptr<WebRequest>> aborted;
    aborted.swap(_aborted);
    for (const auto& request : aborted) request->_handlers.clear();

    std::unordered_map<void*, std::shared_ptr<WebRequest>> active;
    active.swap(_active);
    for (const auto& [handle, request] : active) {
        curl_multi_remove_handle(Multi(_multi), handle);
        request->_handlers.clear();
        // Frees the easy handle, so it must follow the removal from the multi handle.
        request->FinishAborted();
    }
    // The local lists still hold their requests. When they let go at the end, the expired token
    // keeps Dispose() from calling Forget() on this system.
    _token.reset();
    curl_multi_cleanup(Multi(_multi));
}

std::size_t WebRequestSystem::Poll() {
    // A completed handler that calls Poll() or Finish() ends up here.
    if (_polling) throw util::InvalidOperationException("The web request system is already polling");
    if (_active.empty() && _aborted.empty()) return 0;
    _polling = true;
    struct PollingFlag {
        bool& polling;
        ~PollingFlag() { polling = false; }
    } flag{_polling};

    std::vector<std::shared_ptr<WebRequest>> completed;
    // Taken before any handler runs, so a request that a handler aborts is notified by the next
    // call.
    completed.swap(_aborted);

    int running = 0;
    const CURLMcode performed = curl_multi_perform(Multi(_multi), &running);
    if (performed != CURLM_OK) {
        ConsoleLog::Error(std::string("Web transfers failed to run: ") + curl_multi_strerror(performed));
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(_multi), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* handle = message->easy_handle;
        // Copied now because curl_multi_remove_handle invalidates the message.
        const CURLcode result = message->data.result;
        const auto found = _active.find(handle);
        if (found == _active.end()) continue;
        std::shared_ptr<WebRequest> request = std::move(found->second);
        _active.erase(found);
        // Must precede Finish(), whose Release() frees the handle.
        curl_multi_remove_handle(Multi(_multi), handle);
        request->Finish(result);
        completed.push_back(std::move(request));
    }

    // All results are in before the first notification runs, so a handler sees every request
    // that ended in this call as done, whatever it does to the others.
    for (const auto& request : completed) request->Notify();
    return completed.size();
}

void WebRequestSystem::Wait(int timeoutMs) {
    if (timeoutMs < 0) throw util::ArgumentException("The wait can not be negative", "timeoutMs");
    // Queued aborts cause no network activity, so waiting on curl would only delay their
    // notifications.
    if (!_aborted.empty() || _active.empty()) return;
    int ready = 0;
    const CURLMcode result = curl_multi_poll(Multi(_multi), nullptr, 0, timeoutMs, &ready);
    if (result != CURLM_OK) {
        throw std::runtime_error(std::string("Waiting for web transfers failed: ") + curl_multi_strerror(result));
    }
}

bool WebRequestSystem::Finish(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        Poll();
        if (ActiveCount() == 0) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero()) return false;
        // Sleeps at most 50 ms at a time: with 120 ms left, Poll() runs again after about 50 ms or
        // sooner. The cap also keeps the cast to int in range.
        Wait(static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 50)));
    }
}

WebRequestSystem& WebRequestSystem::Current() {
    if (WebRequestSystem* installed = util::Ambient<WebRequestSystem>::Installed()) return *installed;
    static WebRequestSystem fallback;
    return fallback;
}

void WebRequestSystem::Start(std::shared_ptr<WebRequest> request) {
    void* handle = request->_handle;
    // Registered before curl gets the handle; if curl refuses it, the entry is taken back.
    const auto [entry, inserted] = _active.emplace(handle, std::move(request));
    const CURLMcode result = curl_multi_add_handle(Multi(_multi), handle);
    if (result != CURLM_OK) {
        _active.erase(entry);
        throw std::runtime_error(std::string("Could not start the web transfer: ") + curl_multi_strerror(result));
    }
}

// Needs request._handle still set, as it is the key. Without notify the system's reference ends on
// return, which is why Dispose() holds its own.
void WebRequestSystem::Stop(WebRequest& request, bool notify) {
    const auto found = _active.find(request._handle);
    if (found == _active.end()) return;
    std::shared_ptr<WebRequest> held = std::move(found->second);
    _active.erase(found);
    curl_multi_remove_handle(Multi(_multi), request._handle);
    if (notify) _aborted.push_back(std::move(held));
}

// A request that Poll() has already taken out of _aborted is not found, and nothing happens.
void WebRequestSystem::Forget(const WebRequest& request) noexcept {
    for (auto it = _aborted.begin(); it != _aborted.end(); ++it) {
        if (it->get() == &request) {
            _aborted.erase(it);
            return;
        }
    }
}

}  // namespace engine
