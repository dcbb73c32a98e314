/*
 * Wraps a manager so that logging failures never reach the caller. Both `Send` overloads run the
 * wrapped call through one helper, which turns thrown errors, empty tasks and failed tasks into
 * plain completion.
 */
#include "remotelog/VantixManagerSilentDecorator.h"

#include "tasks/KiwoTaskCompletionSource.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace remotelog {

namespace {

/// A task that resolves once `send` ends, however it ends.
template <class F>
tasks::IKiwoTask<> Silently(F&& send) {
    tasks::IKiwoTask<> sent;
    try {
        // Argument checks in the wrapped manager can throw before any task exists, so the call
        // itself needs the guard.
        sent = send();
    } catch (...) {
        return tasks::KiwoTasksUtilities::CompletedTask();
    }
    if (!sent) return tasks::KiwoTasksUtilities::CompletedTask();
    tasks::KiwoTaskCompletionSource<> done;
    // The handlers hold their own copies of `done`, since they may run after this function has
    // returned.
    sent.Done([done] { done.Resolve(); }).Fail([done](const std::exception_ptr&) { done.Resolve(); });
    return done.Task();
}

}  // namespace

VantixManagerSilentDecorator::VantixManagerSilentDecorator(std::shared_ptr<IVantixManager> vantix)
    : _vantix(std::move(vantix)) {
    // Still throws: a missing manager is a setup error, not a delivery failure.
    if (!_vantix) throw util::ArgumentNullException("vantix");
}

tasks::IKiwoTask<> VantixManagerSilentDecorator::Send(const LogEntry& entry) {
    return Silently([&] { return _vantix->Send(entry); });
}

tasks::IKiwoTask<> VantixManagerSilentDecorator::Send(const std::vector<std::uint8_t>& logBody,
                                                      const std::optional<std::string>& logType,
                                                      const std::optional<std::string>& uid) {
    return Silently([&] { return _vantix->Send(logBody, logType, uid); });
}

}  // namespace remotelog
