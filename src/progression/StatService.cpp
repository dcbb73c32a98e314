/*
 * Sends the game's statistics: the registration, the start and end of sessions, level progress and
 * a repeating frame-rate count. The constructor builds things in order of need: the sender and the
 * registration date come before the session watcher, since the watcher already reports sessions
 * while it is being built. Each event gets its own parameters in a Send method, and the sender's
 * one callback, AddCommonParameters, adds the shared ones. The destructor stops the frame-rate
 * loop, which would otherwise go on using the object.
 */
#include "progression/StatService.h"

#include <exception>
#include <string>
#include <utility>

#include "analytics/AnalyticsConstants.h"
#include "analytics/AnalyticsExceptions.h"
#include "analytics/ValidatedAnalyticsEvent.h"
#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "composition/IAppLifecycleEvents.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/MainThread.h"
#include "engine/storage/PreferenceStore.h"
#include "progression/FPSCounterService.h"
#include "remotelog/VantixService.h"
#include "tasks/KiwoTasksUtilities.h"

namespace progression {
namespace {

using analytics::DateTimeExtensions;
using analytics::DateTimePostfixTypeLimit;
using analytics::IntPostfixTypeLimit;
using analytics::LongPostfixTypeLimit;
using analytics::StringPostfixTypeLimit;
using analytics::ValidatedAnalyticsEvent;

std::shared_ptr<ValidatedAnalyticsEvent> NewEvent(std::string_view type) {
    return std::make_shared<ValidatedAnalyticsEvent>(type);
}

}  // namespace

StatService::StatService(composition::Container& injectionScope) : StatService(injectionScope, std::nullopt) {}

StatService::StatService(composition::Container& injectionScope, std::string endpointUrl,
                         std::shared_ptr<StatsEventSender::HttpManager> httpManager)
    : StatService(injectionScope, Endpoint{std::move(endpointUrl), std::move(httpManager)}) {}

StatService::StatService(composition::Container& injectionScope, std::optional<Endpoint> endpoint) {
    // 1. What it needs, in this order; the remote log forwarding comes to exist here.
    const auto& updated = injectionScope.Locate<engine::ApplicationUpdatedService>();
    const auto& tokens = injectionScope.Locate<composition::CancelationTokensHolder>();
    injectionScope.Locate<remotelog::VantixService>();
    auto& lifecycle = injectionScope.Locate<composition::IAppLifecycleEvents>();
    _fpsCounterService = &injectionScope.Locate<FPSCounterService>();

    // 2. The sender with the one common callback.
    std::vector<StatsEventSender::CommonParameter> common{
        [this](analytics::IAnalyticsEvent& analyticsEvent) { AddCommonParameters(analyticsEvent); }};
    _eventsSender = endpoint ? std::make_unique<StatsEventSender>(std::move(common), std::move(endpoint->url),
                                                                  std::move(endpoint->httpManager))
                             : std::make_unique<StatsEventSender>(std::move(common));

    // 3. The registration date.
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    bool firstLaunch = false;
    // Three cases follow. A readable date is taken over; an unreadable one is replaced by the
    // current time, without a registration event; a missing key stores the current time and marks
    // a first launch. A later launch finds the key and does not register again.
    if (store.HasKey(RegDateKey)) {
        if (const std::optional<Instant> stored =
                SessionWatcher::ParseUnixSeconds(store.GetString(RegDateKey, "\x01"))) {
            _regDate = *stored;
        } else {
            // The player registered already; only the date is lost.
            engine::ConsoleLog::Error("StatService: the stored \"" + std::string(RegDateKey) +
                                      "\" is no time in Unix seconds; the registration date is now");
            _regDate = engine::MainThread::CurrentClock().Now().Utc;
            store.SetString(RegDateKey, std::to_string(DateTimeExtensions::ToUnixTimestamp(_regDate)));
            store.Save();
        }
    } else {
        _regDate = engine::MainThread::CurrentClock().Now().Utc;
        store.SetString(RegDateKey, std::to_string(DateTimeExtensions::ToUnixTimestamp(_regDate)));
        store.Save();
        firstLaunch = true;
    }

    // 4. The watcher reports the previous session's end and the new one's start while it is built.
    _sessionWatcher = std::make_shared<SessionWatcher>(
        [this](std::int32_t sessionId, Instant end, std::int64_t duration) {
            // This can run while make_shared is still building the watcher, when _sessionWatcher
            // is null, so the values are passed as arguments and not read through that member.
            SendSessionEnd(sessionId, end, duration);
        },
        [this](std::int32_t sessionId, Instant lastVisit) { SendSessionStart(sessionId, lastVisit); }, updated);

    // 5.
    if (firstLaunch) SendRegistration();

    // 6. The lifecycle events may outlive this service (and it may outlive them): the handlers
    // hold the watcher weakly and are never removed.
    const std::weak_ptr<SessionWatcher> watcher = _sessionWatcher;
    lifecycle.SubscribePause([watcher] {
        if (const auto alive = watcher.lock()) alive->Pause();
    });
    lifecycle.SubscribeResume([watcher] {
        if (const auto alive = watcher.lock()) alive->Resume();
    });

    // 7. The frame-rate loop, on the global token (through a source this object also cancels).
    _globalLink = tokens.GlobalToken().Register([source = _fpsSource]() mutable { source.Cancel(); });
    // Started last, when the sender and the frame-rate counter that the loop uses are in place.
    tasks::KiwoTasksUtilities::RethrowError(SendFps(_fpsSource.Token()), true);
}

StatService::~StatService() {
    // The link to the global token is dropped first, then the loop is cancelled. The loop holds
    // this object by a plain pointer, so it must not run on after the destructor.
    _globalLink.Dispose();
    _fpsSource.Cancel();
    // The watcher goes with this object: the lifecycle handlers find it gone.
    _sessionWatcher.reset();
}

void StatService::SendRegistration() { _eventsSender->SendEvent(NewEvent("registration")); }

void StatService::SendSessionStart(std::int32_t sessionId, Instant lastVisit) {
    // Kept before the event is built, because AddCommonParameters falls back on it for the visits
    // while the watcher is still being constructed.
    _reportedSessionId = sessionId;
    const auto event = NewEvent("session_start");
    // A refused parameter drops the whole event: the error is logged and the method returns, so no
    // half-filled event is sent.
    try {
        event->AddDateParameter("last_visit", lastVisit, DateTimePostfixTypeLimit::DateTime);
        event->AddLongParameter("session_id", sessionId, LongPostfixTypeLimit::ui64);
    } catch (const std::exception& error) {
        engine::ConsoleLog::Error(error.what());
        return;
    }
    _eventsSender->SendEvent(event);
}

void StatService::SendSessionEnd(std::int32_t sessionId, Instant /*sessionEndTime*/, std::int64_t prevSessionDuration) {
    _reportedSessionId = sessionId;
    const auto event = NewEvent("session_end");
    try {
        event->AddLongParameter("session_id", sessionId, LongPostfixTypeLimit::ui64);
        event->AddLongParameter("session_duration", prevSessionDuration, LongPostfixTypeLimit::ui64);
    } catch (const std::exception& error) {
        engine::ConsoleLog::Error(error.what());
        return;
    }
    _eventsSender->SendEvent(event);
}

// The level's index and name go only to the log. There is no catch here, unlike in the session
// events: an exception from a parameter reaches the caller and nothing is sent.
void StatService::SendUserProgression(std::int32_t playingLevelIdx, const std::string& playingLevelName,
                                      UserProgressionReason reason, std::int32_t totalPlayedLevelsCompleted,
                                      std::int32_t weight, std::int64_t travelTime) {
    const std::string_view reasonName = ReasonName(reason);
    engine::ConsoleLog::Info(std::string(reasonName) + " playingLevelId: " + std::to_string(playingLevelIdx) +
                             " name " + playingLevelName);
    const auto event = NewEvent("user_progression");
    event->AddLongParameter("session_id", _sessionWatcher->SessionId(), LongPostfixTypeLimit::ui64);
    event->AddDateParameter("last_visit", _sessionWatcher->LastVisit(), DateTimePostfixTypeLimit::DateTime);
    event->AddStringParameter("reason", reasonName, StringPostfixTypeLimit::Td16);
    // Widened to 64 bits before the addition, so 2147483647 becomes 2147483648 instead of
    // overflowing. An argument of 4 is sent as 5.
    event->AddLongParameter("total_playing_levels_completed", std::int64_t{totalPlayedLevelsCompleted} + 1,
                            LongPostfixTypeLimit::ui32);
    event->AddIntParameter("weight", weight, IntPostfixTypeLimit::ui16);
    event->AddLongParameter("travel_time", travelTime, LongPostfixTypeLimit::ui32);
    _eventsSender->SendEvent(event);
}

std::string_view StatService::ReasonName(UserProgressionReason reason) noexcept {
    switch (reason) {
        case UserProgressionReason::started: return "started";
        case UserProgressionReason::won: return "won";
        case UserProgressionReason::lost: return "lost";
        case UserProgressionReason::restart: return "restart";
    }
    // Reached only by a value outside the four cases above, such as one cast from an integer.
    return "unknown";
}

void StatService::AddCommonParameters(analytics::IAnalyticsEvent& analyticsEvent) const {
    auto* event = dynamic_cast<ValidatedAnalyticsEvent*>(&analyticsEvent);
    // Common parameters are added only to the validated kind of event; another implementation of
    // the interface passes unchanged.
    if (!event) return;
    event->SetUid(engine::ApplicationInfo::DeviceUniqueIdentifier());
    event->AddStringParameter("advertising_id", "empty", StringPostfixTypeLimit::String);
    event->AddStringParameter("payer", "0", StringPostfixTypeLimit::Pd8);
    event->AddMoneyParameter("cash_paid", 0, analytics::MoneyPrecisions::CountSymbolsAfterDot_1);
    event->SetRegDate(_regDate);
    // While the watcher is being built, its reports set _reportedSessionId: an end of session 4
    // followed by a start of session 5 leaves 4 and then 5 there, and visits is read from it until
    // the watcher exists.
    event->SetVisits(_sessionWatcher ? _sessionWatcher->SessionId() : _reportedSessionId);
    event->AddStringParameter("last_played_level_name", std::to_string(LastPlayedLevelId),
                              StringPostfixTypeLimit::Pd16);
    event->AddLongParameter("last_played_level_id", LastPlayedLevelId, LongPostfixTypeLimit::ui32);
}

tasks::IKiwoTask<> StatService::SendFps(tasks::CancellationToken cancellationToken) {
    while (true) {
        cancellationToken.ThrowIfCancellationRequested();
        // The wait comes before the reading, so the first fps_count is sent one FpsPeriod after
        // the start and not at launch.
        const tasks::IKiwoTask<> wait = tasks::KiwoTasksUtilities::Delay(FpsPeriod, cancellationToken);
        co_await wait;
        const auto event = NewEvent("fps_count");
        try {
            event->AddIntParameter("fps", _fpsCounterService->FPS(), IntPostfixTypeLimit::ui8);
        } catch (const std::exception& error) {
            // Unlike a failed session event, which costs only itself, a refused frame rate ends
            // the loop, and this service sends no more fps_count events.
            engine::ConsoleLog::Error(error.what());
            co_return;
        }
        _eventsSender->SendEvent(event);
    }
}

}  // namespace progression
