#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

/// A gate that test server threads wait at until the test opens it (to hold answers back while
/// the test looks at what is pending). Once open it stays open.
class ReleaseGate {
public:
    /// Opens the gate and wakes every waiting thread.
    void Open() {
        {
            std::lock_guard lock(_mutex);
            _open = true;
        }
        _opened.notify_all();
    }

    /// Waits until the gate is open, at most `timeout`; whether it is open.
    bool Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(_mutex);
        return _opened.wait_for(lock, timeout, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _opened;
    bool _open = false;
};

}  // namespace testsupport
