#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "util/Ambient.h"

namespace engine {

class WebRequest;

/// Runs the engine's HTTP transfers on one libcurl multi handle, without threads and without
/// blocking: the frame loop calls `Poll()` once per frame on the main thread, which moves every
/// transfer forward and, for each one that ended, fills in the request's results and fires its
/// completed notification from inside `Poll`. Connections are kept alive and reused between
/// requests of the same system.
///
/// Requests created without an explicit system use the current one: the system installed by the
/// innermost `Scope`, or else a process-wide default that only the code polling `Current()`
/// drives. All of it is for one thread (the main thread).
class WebRequestSystem {
public:
    /// An empty system with its own connection cache; sets libcurl up on first use.
    WebRequestSystem();
    /// Stops every transfer still in flight: those requests become done with the error
    /// "Request aborted", and no notification of this system fires any more.
    ~WebRequestSystem();
    WebRequestSystem(const WebRequestSystem&) = delete;
    WebRequestSystem& operator=(const WebRequestSystem&) = delete;

    /// Moves every transfer forward without blocking, then fires the completed notifications of
    /// the requests that ended since the last call (aborted ones first). An error escaping a
    /// notification goes to the console log and the others still fire. Returns how many
    /// requests completed. Not re-entrant: calling it from a notification raises
    /// `util::InvalidOperationException`. The system must not be destroyed from inside its own
    /// `Poll`.
    std::size_t Poll();

    /// Blocks the calling thread for at most `timeoutMs` milliseconds, until a transfer has
    /// network activity or a notification is waiting for `Poll`; returns at once when there is
    /// nothing in flight. For loops that have nothing else to do (tools, tests, benchmarks);
    /// the frame loop never calls it. A negative timeout raises `util::ArgumentException`.
    void Wait(int timeoutMs);

    /// Polls and waits, as a loop with nothing else to do would, until no request is active or
    /// `bound` has passed; completions may start further requests, which it waits for too.
    /// Returns whether none is active. For the end of a run whose frames have stopped.
    bool Finish(std::chrono::milliseconds bound);

    /// Requests sent through this system whose completed notification has not fired yet
    /// (transfers in flight and aborted requests waiting for the next `Poll`).
    std::size_t ActiveCount() const noexcept { return _active.size() + _aborted.size(); }

    /// The system that requests created without an explicit one go through.
    static WebRequestSystem& Current();

    /// Installs a system as the current one until destroyed; scopes nest and end in order.
    using Scope = util::Ambient<WebRequestSystem>::Scope;

private:
    friend class WebRequest;

    /// Hands a configured request's transfer to curl.
    void Start(std::shared_ptr<WebRequest> request);
    /// Takes a request's transfer out of curl; with `notify`, its notification fires on the next
    /// `Poll`.
    void Stop(WebRequest& request, bool notify);
    /// Drops a pending notification of a request that was disposed.
    void Forget(const WebRequest& request) noexcept;
    /// Shared by requests bound to this system, so they can tell when it is gone.
    const std::shared_ptr<int>& Token() const noexcept { return _token; }

    void* _multi;
    std::unordered_map<void*, std::shared_ptr<WebRequest>> _active;
    std::vector<std::shared_ptr<WebRequest>> _aborted;
    std::shared_ptr<int> _token;
    bool _polling = false;
};

}  // namespace engine
