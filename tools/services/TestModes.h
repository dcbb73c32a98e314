#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace services {

/// The wait of a slow test mode: a handler waits for a delay, and the host's stop ends every such
/// wait at once so stopping never hangs on a slow answer. Thread-safe.
class StoppableDelay {
public:
    /// Waits `delay`, or less when `Stopping()` is called meanwhile or was called before.
    void Wait(std::chrono::milliseconds delay);
    /// Lets waits last their whole delay again (the host started).
    void Started();
    /// Ends the current waits and makes later ones return at once (the host stops).
    void Stopping();

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
};

/// Raises `UsageError` for a negative slow-mode delay.
void CheckDelay(std::chrono::milliseconds delay);

/// Sets `status` and `text` followed by a line feed as a plain-text answer.
void AnswerText(httplib::Response& response, int status, const std::string& text);

/// An answer that announces `body` in full (status 200, its length as Content-Length) but sends
/// only its first `sentBytes` bytes before the server closes the connection, as a server that
/// dies mid-answer does.
void AnswerCutShort(httplib::Response& response, std::string body, std::size_t sentBytes,
                    const std::string& contentType);

/// Closes the connection `request` came on before anything is answered, as a server that dies
/// before its status line does (the client sees no status at all). Returns false when the
/// connection cannot be found; `response` is then an answer cut off after its status line.
bool CutConnection(const httplib::Request& request, httplib::Response& response);

}  // namespace services
