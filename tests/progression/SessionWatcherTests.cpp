/*
 * Drives a session watcher through launches, pauses, resumes, updates and damaged entries, and
 * compares the ends and starts it reports with the entries it leaves in a preference store. The
 * launches write their reports into one list owned by the fixture, so these can be read even after
 * the launch is gone. The tests close a launch before they edit or read the file through another
 * store. Time moves just when a test advances the simulated clock, so expected instants match
 * exactly, while stored ones lose their fraction of a second.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/DateTimeExtensions.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Clock.h"
#include "engine/core/MainThread.h"
#include "engine/core/WorkQueue.h"
#include "engine/storage/PreferenceStore.h"
#include "progression/SessionWatcher.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace progression {
namespace {

using namespace std::chrono_literals;
using analytics::DateTimeExtensions;
using Instant = SessionWatcher::Instant;

/// One reported session end or start; starts have no duration.
struct Report {
    bool End = false;
    std::int32_t SessionId = 0;
    // The end instant in an end report, the last visit in a start report.
    Instant Time{};
    std::int64_t Duration = 0;

    // All four fields count, so a time rounded to whole seconds does not pass for the exact one.
    friend bool operator==(const Report&, const Report&) = default;
    // GoogleTest prints failed comparisons through this operator. Milliseconds keep the fraction
    // that whole seconds would hide, such as the 750 ms of the starting time.
    friend std::ostream& operator<<(std::ostream& out, const Report& report) {
        return out << (report.End ? "end(" : "start(") << report.SessionId << ", "
                   << DateTimeExtensions::ToUnixTimestampMilliseconds(report.Time) << " ms, " << report.Duration << ")";
    }
};

Report End(std::int32_t id, Instant at, std::int64_t duration) { return {true, id, at, duration}; }
Report Start(std::int32_t id, Instant lastVisit) { return {false, id, lastVisit, 0}; }

/// 2026-05-04 10:20:30.75 UTC: a quarter second short of a whole second, so that truncation shows.
engine::LocalDateTime MayMorning() {
    using namespace std::chrono;
    const auto utc = sys_days{year{2026} / May / 4} + hours{10} + minutes{20} + seconds{30} + milliseconds{750};
    return {time_point_cast<system_clock::duration>(utc), minutes{120}};
}

/// Launches of the game on one preference store file in a temporary folder, on a simulated
/// clock: each launch opens the store, checks the version and builds a watcher that records what
/// it reports; closing the launch closes the store as the end of a run would.
class SessionWatcherTest : public ::testing::Test {
protected:
    struct Launch {
        // The callbacks hold `reports` by reference and the watcher calls them while it is being
        // built, so the list must exist before the launch and outlive it.
        Launch(const std::filesystem::path& file, const std::string& version, std::vector<Report>& reports)
            : store(file),
              scope(store),
              updated(version),
              watcher([&reports](std::int32_t id, Instant end,
                                 std::int64_t duration) { reports.push_back(End(id, end, duration)); },
                      [&reports](std::int32_t id, Instant lastVisit) { reports.push_back(Start(id, lastVisit)); },
                      updated) {}

        // Members are built in this order and destroyed in reverse: the store is open and in scope
        // before the watcher is built, and the watcher is gone before the store closes.
        engine::PreferenceStore store;
        engine::PreferenceStore::Scope scope;
        engine::ApplicationUpdatedService updated;
        SessionWatcher watcher;
    };

    SessionWatcherTest() { _clock.SetNow(MayMorning()); }

    std::filesystem::path StoreFile() const { return _folder.Path() / engine::PreferenceStore::FileName; }

    /// Starts a launch of `version`, with the reports cleared.
    std::unique_ptr<Launch> Open(const std::string& version = "1.0.0") {
        // Clearing has to come first, because building the launch already adds its end and start.
        _reports.clear();
        return std::make_unique<Launch>(StoreFile(), version, _reports);
    }

    /// Stores values in the file as an earlier run (or a hand) left them.
    void Edit(const std::function<void(engine::PreferenceStore&)>& edit) const {
        // This store is separate from a launch's. The explicit save puts the change in the file
        // before the next launch reads it.
        engine::PreferenceStore store(StoreFile());
        edit(store);
        store.Save();
    }

    /// A fresh store's view of the file.
    std::unique_ptr<engine::PreferenceStore> Stored() const {
        return std::make_unique<engine::PreferenceStore>(StoreFile());
    }

    Instant Now() const { return _clock.Now().Utc; }
    static std::string UnixText(Instant at) { return std::to_string(DateTimeExtensions::ToUnixTimestamp(at)); }
    std::vector<std::string> Errors() const { return _log.Of(engine::LogType::Error); }

    // The clock and the queue are declared before the scope built from them, so they also outlive
    // it.
    engine::SimulatedClock _clock;
    engine::WorkQueue _queue;
    engine::MainThread::Scope _mainThread{_clock, _queue};
    testsupport::TempFolder _folder{"ovandrel-sessions"};
    testsupport::ConsoleCapture _log;
    std::vector<Report> _reports;
};

TEST_F(SessionWatcherTest, FirstLaunchEndsSessionZeroAndStartsSessionOne) {
    const Instant launched = Now();
    auto launch = Open();

    // With nothing stored there is no earlier session, yet an end is still reported: number 0, at
    // the launch, with duration 0.
    EXPECT_EQ(_reports, (std::vector<Report>{End(0, launched, 0), Start(1, launched)}));
    EXPECT_EQ(launch->watcher.SessionId(), 1);
    EXPECT_EQ(launch->watcher.LastVisit(), launched);
    launch.reset();

    auto stored = Stored();
    // The fallback of -1 tells a missing entry from a stored number.
    EXPECT_EQ(stored->GetInt(std::string(SessionWatcher::SessionIdKey), -1), 1);
    EXPECT_EQ(stored->GetString(std::string(SessionWatcher::LastVisitStartedKey)), UnixText(launched));
    EXPECT_FALSE(stored->HasKey(SessionWatcher::LastPausedKey));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SessionWatcherTest, LaterLaunchesEndThePreviousSessionAtItsLastPauseOrAtTheLaunch) {
    auto first = Open();
    _clock.Advance(100s);
    first->watcher.Pause();
    // The pause is stored as whole seconds: 0.75 s before the instant itself.
    const Instant paused = DateTimeExtensions::FromUnixTimestamp(DateTimeExtensions::ToUnixTimestamp(Now()));
    first.reset();
    _clock.Advance(1h);

    auto second = Open();
    // In stored seconds session 1 ran from 10:20:30 to 10:22:10, which gives 100. The last visit
    // of session 2 is that pause, not the launch an hour later.
    EXPECT_EQ(_reports, (std::vector<Report>{End(1, paused, 100), Start(2, paused)}));
    EXPECT_EQ(second->watcher.LastVisit(), paused);
    const Instant secondStart = Now();
    _clock.Advance(42900ms);
    second.reset();
    // A pause left in the store would end session 2 at 10:22:10, an hour before it began.
    EXPECT_FALSE(Stored()->HasKey(SessionWatcher::LastPausedKey)) << "the pause is used once";

    // Closed without a pause: the session ends at the next launch, its duration truncated.
    const Instant relaunched = Now();
    // The returned launch is destroyed at once; its reports stay in the fixture.
    Open();
    // The start at 11:22:10.75 is stored as 11:22:10 and the relaunch is at 11:22:53.65, so 43.65
    // s truncate to 43.
    const std::int64_t expected =
        std::chrono::duration_cast<std::chrono::seconds>(
            relaunched - DateTimeExtensions::FromUnixTimestamp(DateTimeExtensions::ToUnixTimestamp(secondStart)))
            .count();
    EXPECT_EQ(expected, 43) << "42.9 s after a start stored 0.75 s early";
    EXPECT_EQ(_reports, (std::vector<Report>{End(2, relaunched, expected), Start(3, relaunched)}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SessionWatcherTest, APauseOfMoreThanNinetySecondsStartsANewSessionAtTheResume) {
    struct Case {
        std::chrono::milliseconds pause;
        bool newSession;
    };
    // The limit is strict and measured from the unrounded pause: 90 s keeps the session, 90.001 s
    // ends it. Measured from the stored second, the 90 s case would count as 90.75 s and end it
    // too.
    for (const Case& c : {Case{1s, false}, Case{90s, false}, Case{90001ms, true}, Case{91s, true}, Case{5h, true}}) {
        SCOPED_TRACE(c.pause.count());
        // Without this the number left by the previous case would carry over, and the fixed
        // numbers 1 and 2 below would not hold.
        Edit([](engine::PreferenceStore& store) { store.DeleteAll(); });
        auto launch = Open();
        const Instant sessionStart = Now();
        _clock.Advance(30s);
        const Instant pausedAt = Now();
        launch->watcher.Pause();
        EXPECT_EQ(launch->store.GetString(std::string(SessionWatcher::LastPausedKey)), UnixText(pausedAt));
        _clock.Advance(c.pause);
        // Drops the launch's own end and start, so whatever is in the list afterwards comes from
        // the resume.
        _reports.clear();
        launch->watcher.Resume();

        if (c.newSession) {
            // The end is the pause with its fraction, the start has whole seconds: 30.75 s
            // truncate to 30. The time spent paused does not count.
            const std::int64_t duration =
                std::chrono::duration_cast<std::chrono::seconds>(
                    pausedAt - DateTimeExtensions::FromUnixTimestamp(DateTimeExtensions::ToUnixTimestamp(sessionStart)))
                    .count();
            EXPECT_EQ(duration, 30);
            EXPECT_EQ(_reports, (std::vector<Report>{End(1, pausedAt, duration), Start(2, pausedAt)}));
            EXPECT_EQ(launch->watcher.SessionId(), 2);
            EXPECT_EQ(launch->watcher.LastVisit(), pausedAt);
            // The stored start is the resume, unlike the last visit, so the next duration leaves
            // the pause out.
            EXPECT_EQ(launch->store.GetString(std::string(SessionWatcher::LastVisitStartedKey)), UnixText(Now()));
        } else {
            EXPECT_TRUE(_reports.empty());
            EXPECT_EQ(launch->watcher.SessionId(), 1);
        }
        launch.reset();
        EXPECT_EQ(Stored()->GetInt(std::string(SessionWatcher::SessionIdKey)), c.newSession ? 2 : 1);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SessionWatcherTest, AClosedGameAfterAResumeEndsTheRunningSessionAtTheLaunchNotAtTheOldPause) {
    auto launch = Open();
    launch->watcher.Pause();
    _clock.Advance(100s);
    launch->watcher.Resume();  // session 2 starts now
    const Instant secondStart = Now();
    _clock.Advance(50s);
    launch.reset();  // closed without a pause

    const Instant relaunched = Now();
    Open();
    ASSERT_EQ(_reports.size(), 2u);
    EXPECT_EQ(_reports[0].SessionId, 2);
    // Had the resume left the pause in the store, session 2 would end 150 s before this launch and
    // 100 s before its own start.
    EXPECT_EQ(_reports[0].Time, relaunched);
    EXPECT_EQ(_reports[0].Duration,
              std::chrono::duration_cast<std::chrono::seconds>(
                  relaunched - DateTimeExtensions::FromUnixTimestamp(DateTimeExtensions::ToUnixTimestamp(secondStart)))
                  .count());
    // Counted from the stored start it is 50.75 s, truncated to 50.
    EXPECT_GE(_reports[0].Duration, 50);
}

TEST_F(SessionWatcherTest, AnUpdateRestartsTheCountFromOne) {
    Open("1.0.0").reset();
    Open("1.0.0").reset();
    EXPECT_EQ(_reports.back().SessionId, 2);

    _clock.Advance(10min);
    // Adds a pause by hand, so that a count, a start and a pause are all there to be forgotten.
    // Under the same version, session 2 would end at this pause.
    Edit([&](engine::PreferenceStore& store) {
        store.SetString(std::string(SessionWatcher::LastPausedKey), UnixText(Now()));
    });
    _clock.Advance(1h);
    const Instant launched = Now();
    auto updated = Open("1.1.0");
    EXPECT_EQ(_reports, (std::vector<Report>{End(0, launched, 0), Start(1, launched)}))
        << "the old count and pause are forgotten";
    updated.reset();
    // The second launch of the new version is no update any more, so the count goes on to 2.
    Open("1.1.0");
    EXPECT_EQ(_reports.back().SessionId, 2);
}

TEST_F(SessionWatcherTest, ADamagedEntryIsReportedOnceAndTheCountStartsAfresh) {
    using Store = engine::PreferenceStore;
    const std::string id(SessionWatcher::SessionIdKey);
    const std::string started(SessionWatcher::LastVisitStartedKey);
    const std::string paused(SessionWatcher::LastPausedKey);
    struct Case {
        const char* name;
        std::string key;
        std::function<void(Store&)> edit;
    };
    // Each case breaks one entry. The largest integer has no successor in 32 bits; 9300000000 fits
    // 64 bits but lies past 9223372036, the last second the parse test accepts; 1777890000 as an
    // integer entry has usable digits but the wrong type. A missing start is damage too, because a
    // session number still stands beside it.
    const std::vector<Case> cases = {
        {"session number as text", id, [&](Store& s) { s.SetString(id, "7"); }},
        {"session number as a float", id, [&](Store& s) { s.SetFloat(id, 2.5f); }},
        {"negative session number", id, [&](Store& s) { s.SetInt(id, -3); }},
        {"session number at the largest integer", id,
         [&](Store& s) { s.SetInt(id, std::numeric_limits<std::int32_t>::max()); }},
        {"start not digits", started, [&](Store& s) { s.SetString(started, "12x"); }},
        {"start empty", started, [&](Store& s) { s.SetString(started, ""); }},
        {"start with spaces", started, [&](Store& s) { s.SetString(started, " 1777890000"); }},
        {"start beyond 64 bits", started, [&](Store& s) { s.SetString(started, "99999999999999999999"); }},
        {"start beyond the clock", started, [&](Store& s) { s.SetString(started, "9300000000"); }},
        {"start as an integer entry", started, [&](Store& s) { s.SetInt(started, 1777890000); }},
        {"start missing", started, [&](Store& s) { s.DeleteKey(started); }},
        {"pause not digits", paused, [&](Store& s) { s.SetString(paused, "yesterday"); }},
        {"pause a fraction", paused, [&](Store& s) { s.SetString(paused, "1777890000.5"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edit([](Store& store) { store.DeleteAll(); });
        Open().reset();
        Open().reset();  // session 2 is stored
        Edit(c.edit);
        // Leaves just the errors of the next launch to be counted.
        _log.lines.clear();

        const Instant launched = Now();
        auto launch = Open();
        const std::vector<std::string> errors = Errors();
        // One damaged entry gives one error, which names the key in quotes. Reports and stored
        // values then equal those of a first launch.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("\"" + c.key + "\""), std::string::npos) << errors[0];
        EXPECT_EQ(_reports, (std::vector<Report>{End(0, launched, 0), Start(1, launched)}));
        launch.reset();
        EXPECT_EQ(Stored()->GetInt(id, -1), 1);
        EXPECT_EQ(Stored()->GetString(started), UnixText(launched));

        _log.lines.clear();
        // The launch before has overwritten the damaged entry, so this one logs no error.
        Open();
        EXPECT_EQ(_reports.back().SessionId, 2) << "the fresh count goes on";
        EXPECT_TRUE(Errors().empty());
        _clock.Advance(1s);
    }
}

TEST_F(SessionWatcherTest, AStoreClearedWhileTheGameRunsEndsTheSessionWithoutACrash) {
    auto launch = Open();
    launch->watcher.Pause();
    launch->store.DeleteAll();
    _clock.Advance(2min);
    _log.lines.clear();
    launch->watcher.Resume();

    EXPECT_EQ(Errors().size(), 1u);
    // Two reports come from the launch and two from the resume after 2 minutes, which is over the
    // limit. With the stored start gone the duration falls back to 0, but the number still goes
    // from 1 to 2, so the running watcher does not depend on the stored one.
    ASSERT_EQ(_reports.size(), 4u);
    EXPECT_EQ(_reports[2].Duration, 0);
    EXPECT_EQ(_reports[3].SessionId, 2);
    EXPECT_EQ(launch->store.GetInt(std::string(SessionWatcher::SessionIdKey)), 2);
}

TEST(SessionWatcherParseTest, ReadsOnlyWholeSecondsTheClockHolds) {
    EXPECT_EQ(SessionWatcher::ParseUnixSeconds("0"), DateTimeExtensions::FromUnixTimestamp(std::int64_t{0}));
    // This is 2026-05-04 10:20:30 UTC, the fixture's starting time without its fraction.
    EXPECT_EQ(SessionWatcher::ParseUnixSeconds("1777890030"),
              DateTimeExtensions::FromUnixTimestamp(std::int64_t{1777890030}));
    // The last whole second in a signed 64-bit count of nanoseconds, which ends near 9223372036.85
    // s. One second more is refused below, and so is its negative.
    EXPECT_EQ(SessionWatcher::ParseUnixSeconds("9223372036"),
              DateTimeExtensions::FromUnixTimestamp(std::int64_t{9223372036}));
    // The text must be a number as a whole: "12 " and "1e9" are not read as 12 and 1. A refusal is
    // an empty result, not an exception.
    for (const char* bad : {"", "-", "+5", "9223372037", "-9223372037", "1e9", "12 ", "0x10"}) {
        EXPECT_EQ(SessionWatcher::ParseUnixSeconds(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace progression
