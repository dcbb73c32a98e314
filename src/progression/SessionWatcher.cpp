/*
 * Numbers sessions with three entries in the preference store: the current number, its start and
 * the last pause. The constructor checks the entries and settles when the previous session ended,
 * then calls `IncrementSession`, as `Resume` does after a long pause. That method reports the old
 * session, stores the new number and start, and reports the new session. `_lastVisit` must hold
 * the old session's end before it is called, because the duration is computed from it.
 */
#include "progression/SessionWatcher.h"

#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/MainThread.h"
#include "engine/storage/PreferenceStore.h"

namespace progression {
namespace {

using analytics::DateTimeExtensions;

/// The Unix seconds of `instant` as stored text.
std::string UnixSecondsText(SessionWatcher::Instant instant) {
    return std::to_string(DateTimeExtensions::ToUnixTimestamp(instant));
}

/// The entry under `key` for a console line: its text, or that it holds no text.
std::string Shown(const engine::PreferenceStore& store, std::string_view key) {
    if (!store.HasKey(key)) return "nothing";
    // A value of another type reads as the default; two different defaults tell the type.
    const std::string text = store.GetString(key, "\x01");
    if (text != "\x01" || store.GetString(key, "\x02") != "\x02") return "\"" + text + "\"";
    const std::int32_t number = store.GetInt(key, -1);
    // A stored -1 equals the first default but comes back as -1 for the second too, so it is still
    // shown as an integer.
    if (number != -1 || store.GetInt(key, -2) != -2) return "the integer " + std::to_string(number);
    return "a number that is not an integer";
}

}  // namespace

SessionWatcher::SessionWatcher(SessionEndCallback sendPrevSessionEnd, SessionStartCallback sendNewSessionStart,
                               const engine::ApplicationUpdatedService& applicationUpdatedService)
    : _prevSessionEnd(std::move(sendPrevSessionEnd)), _newSessionStart(std::move(sendNewSessionStart)) {
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    if (applicationUpdatedService.VersionUpdated()) {
        store.DeleteKey(SessionIdKey);
        store.DeleteKey(LastVisitStartedKey);
        store.DeleteKey(LastPausedKey);
    }
    // Must come before the reads below: after it, a session number that is present is valid and
    // has a valid start beside it.
    DropDamagedEntries(store);

    if (store.HasKey(SessionIdKey)) {
        _sessionId = store.GetInt(SessionIdKey);
    } else {
        // A first launch is set up as session 0 starting now, so that `IncrementSession` can run
        // as on any launch and make the new session number 1.
        _sessionId = 0;
        store.SetInt(SessionIdKey, 0);
        store.SetString(LastVisitStartedKey, UnixSecondsText(Now()));
        store.Save();
    }

    if (const std::optional<Instant> paused = StoredInstant(store, LastPausedKey)) {
        _lastVisit = *paused;
        // The pause is used up. Left in place, it could end the next session at a time before that
        // session began.
        store.DeleteKey(LastPausedKey);
        store.Save();
    } else {
        _lastVisit = Now();
    }
    // Gives `Resume` a time to measure from if no `Pause` has come before it.
    _lastPausedTime = Now();
    IncrementSession();
}

void SessionWatcher::Pause() {
    _lastPausedTime = Now();
    engine::PreferenceStore::Current().SetString(LastPausedKey, UnixSecondsText(_lastPausedTime));
}

void SessionWatcher::Resume() {
    // The pause is over either way: a launch after a close without a pause must not end the
    // session running now at a pause that came before its start.
    engine::PreferenceStore::Current().DeleteKey(LastPausedKey);
    if (Now() - _lastPausedTime > SessionGap) {
        // For a session started at second 1000, paused at 1600 and resumed at 1700, the gap of 100
        // exceeds 90: it ends at 1600 with a duration of 600, and the new one starts at 1700.
        _lastVisit = _lastPausedTime;
        IncrementSession();
    }
}

std::optional<SessionWatcher::Instant> SessionWatcher::ParseUnixSeconds(std::string_view text) noexcept {
    std::int64_t seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, seconds);
    // `from_chars` stops at the first character that does not fit, so "12a" fails the end check; a
    // number too large for 64 bits comes back as an error.
    if (text.empty() || failure != std::errc() || stop != end) return std::nullopt;
    // Seconds whose instant the clock's type holds.
    constexpr std::int64_t earliest =
        std::chrono::ceil<std::chrono::seconds>(Instant::min().time_since_epoch()).count();
    // The lower limit is rounded up and the upper one down, so both are whole seconds inside the
    // clock's range.
    constexpr std::int64_t latest = std::chrono::floor<std::chrono::seconds>(Instant::max().time_since_epoch()).count();
    if (seconds < earliest || seconds > latest) return std::nullopt;
    return DateTimeExtensions::FromUnixTimestamp(seconds);
}

void SessionWatcher::IncrementSession() {
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    std::optional<Instant> started = StoredInstant(store, LastVisitStartedKey);
    std::optional<std::int32_t> storedId = StoredSessionId(store);
    if (!started || !storedId) {
        // Only something outside this class (a store cleared while the game runs) gets here.
        engine::ConsoleLog::Error(
            "SessionWatcher: the session entries were removed or changed while the game "
            "ran; the session ends with a duration of 0");
        // Makes the subtraction below give 0.
        if (!started) started = _lastVisit;
        // The number in memory stands in for the lost one. The largest value is replaced by 0,
        // because adding 1 to it below would overflow.
        if (!storedId) storedId = _sessionId < std::numeric_limits<std::int32_t>::max() ? _sessionId : 0;
    }
    const std::int64_t duration = std::chrono::duration_cast<std::chrono::seconds>(_lastVisit - *started).count();
    // `_sessionId` still holds the old number here, so a callback that reads `SessionId` sees the
    // session that is ending.
    _prevSessionEnd(_sessionId, _lastVisit, duration);

    store.SetString(LastVisitStartedKey, UnixSecondsText(Now()));
    _sessionId = *storedId + 1;
    store.SetInt(SessionIdKey, _sessionId);
    // Saved before the start callback, so the new count is kept even if that callback throws.
    store.Save();
    _newSessionStart(_sessionId, _lastVisit);
}

void SessionWatcher::DropDamagedEntries(engine::PreferenceStore& store) const {
    std::string_view damaged;
    if (store.HasKey(SessionIdKey)) {
        // A missing session number is no damage, only a first launch; a number without a readable
        // start is.
        if (!StoredSessionId(store)) {
            damaged = SessionIdKey;
        } else if (!StoredInstant(store, LastVisitStartedKey)) {
            damaged = LastVisitStartedKey;
        }
    }
    if (damaged.empty() && store.HasKey(LastPausedKey) && !StoredInstant(store, LastPausedKey)) {
        damaged = LastPausedKey;
    }
    if (damaged.empty()) return;

    // Logged before the deletion, because `Shown` reads the entry from the store.
    engine::ConsoleLog::Error("SessionWatcher: the stored \"" + std::string(damaged) + "\" holds " +
                              Shown(store, damaged) +
                              ", which this game never writes; the session count starts afresh");
    store.DeleteKey(SessionIdKey);
    store.DeleteKey(LastVisitStartedKey);
    store.DeleteKey(LastPausedKey);
}

std::optional<std::int32_t> SessionWatcher::StoredSessionId(const engine::PreferenceStore& store) {
    if (!store.HasKey(SessionIdKey)) return std::nullopt;
    // A value of another type reads as the default; two different defaults tell.
    const std::int32_t value = store.GetInt(SessionIdKey, -1);
    // A text entry reads as -1 and then -2, and is refused here. A stored -1 reads as -1 both
    // times and is refused by the next check as negative.
    if (value == -1 && store.GetInt(SessionIdKey, -2) == -2) return std::nullopt;
    // The largest number is refused so that `IncrementSession` can add 1 without overflow.
    if (value < 0 || value == std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return value;
}

std::optional<SessionWatcher::Instant> SessionWatcher::StoredInstant(const engine::PreferenceStore& store,
                                                                     std::string_view key) {
    if (!store.HasKey(key)) return std::nullopt;
    // The default is not a number, so an entry of another type fails to parse and gives none.
    return ParseUnixSeconds(store.GetString(key, "\x01"));
}

SessionWatcher::Instant SessionWatcher::Now() { return engine::MainThread::CurrentClock().Now().Utc; }

}  // namespace progression
