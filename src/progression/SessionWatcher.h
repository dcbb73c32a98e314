#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "analytics/DateTimeExtensions.h"

namespace engine {
class ApplicationUpdatedService;
class PreferenceStore;
}  // namespace engine

namespace progression {

/// Counts the player's sessions across launches and pauses in the current preference store. A
/// session ends when the application is closed or stays paused for more than `SessionGap`; its
/// end is reported when the next one starts, with the last pause (or, without one, the start of
/// the new launch) as its end. The session number grows by one at every launch and every such
/// resume, and starts again from 1 after an application update.
///
/// Stored entries that do not hold what this class writes (text that is not a decimal number of
/// seconds, a time outside the clock's range, a session number that is not a non-negative integer
/// below the largest one) are reported with one console error, and the count starts afresh as on
/// a first launch; nothing is raised. Times are the engine clock's (`MainThread::CurrentClock()`).
/// Main thread only.
class SessionWatcher {
public:
    using Instant = analytics::DateTimeExtensions::Instant;
    /// Reports the end of a session: (session number, end time, duration in whole seconds).
    using SessionEndCallback = std::function<void(std::int32_t, Instant, std::int64_t)>;
    /// Reports the start of a session: (session number, end of the previous session).
    using SessionStartCallback = std::function<void(std::int32_t, Instant)>;

    /// The integer entry of the current session number.
    static constexpr std::string_view SessionIdKey = "SessionIdKey";
    /// The Unix seconds of the start of the current session.
    static constexpr std::string_view LastVisitStartedKey = "LastVisitStarted";
    /// The Unix seconds of the last pause.
    static constexpr std::string_view LastPausedKey = "LastPaused";
    /// A pause longer than this (strictly) ends the session at the resume.
    static constexpr std::chrono::seconds SessionGap{90};

    /// Reads the stored count (after an update: forgets it first), reports the end of the
    /// previous session and the start of a new one through the callbacks, and stores the new
    /// count. The callbacks are called during construction and may read `SessionId` and
    /// `LastVisit`.
    SessionWatcher(SessionEndCallback sendPrevSessionEnd, SessionStartCallback sendNewSessionStart,
                   const engine::ApplicationUpdatedService& applicationUpdatedService);

    /// The current session number.
    std::int32_t SessionId() const noexcept { return _sessionId; }
    /// The end of the previous session.
    Instant LastVisit() const noexcept { return _lastVisit; }

    /// Remembers now as the last pause, in memory and under "LastPaused" (saved with the store's
    /// next save).
    void Pause();
    /// After a pause longer than `SessionGap`, ends the session at the pause and starts a new one;
    /// otherwise does nothing.
    void Resume();

    /// The instant of `text` as stored Unix seconds (an optional '-' and decimal digits, nothing
    /// else, within the clock's range); none otherwise.
    static std::optional<Instant> ParseUnixSeconds(std::string_view text) noexcept;

private:
    /// Reports the end of the session at `_lastVisit`, then counts and reports a new one.
    void IncrementSession();
    /// Checks the stored entries; on the first fault, logs it once and deletes them all.
    void DropDamagedEntries(engine::PreferenceStore& store) const;
    /// The stored session number when it is one this class could have written.
    static std::optional<std::int32_t> StoredSessionId(const engine::PreferenceStore& store);
    /// The stored instant under `key`, when it parses.
    static std::optional<Instant> StoredInstant(const engine::PreferenceStore& store, std::string_view key);
    /// The engine clock's instant now.
    static Instant Now();

    std::int32_t _sessionId = 0;
    Instant _lastVisit{};
    Instant _lastPausedTime{};
    SessionEndCallback _prevSessionEnd;
    SessionStartCallback _newSessionStart;
};

}  // namespace progression
