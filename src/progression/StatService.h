#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analytics/DateTimeExtensions.h"
#include "composition/Arguments.h"
#include "progression/SessionWatcher.h"
#include "progression/StatsEventSender.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace composition {
class Container;
}  // namespace composition

namespace progression {

class FPSCounterService;

/// The game's statistics: a registration on the first launch, the end of the previous and the
/// start of a new session at every launch and every resume after a long pause (`SessionWatcher`),
/// and the frame rate once a minute of game time, each sent through a `StatsEventSender` with the
/// parameters every event of the game carries. One object for the whole run, in the root
/// container; main thread only.
class StatService {
public:
    using Instant = analytics::DateTimeExtensions::Instant;
    /// Built by the container with the container itself, from which it looks up what it needs.
    using ConstructorArguments = composition::Arguments<composition::Container>;

    /// Why a level's progress is reported.
    enum class UserProgressionReason : std::int32_t { started = 0, won = 1, lost = 2, restart = 3 };

    /// The Unix seconds of the first launch.
    static constexpr std::string_view RegDateKey = "RegDateKey";
    /// How often the frame rate is sent, in game time.
    static constexpr std::chrono::seconds FpsPeriod{60};

    /// Resolves the version check, the cancellation tokens, the remote log, the application's
    /// pause and resume and the frame-rate counter from `injectionScope`; sends the previous
    /// session's end, the new session's start and, on the first launch, the registration; follows
    /// the application's pauses; and starts the frame-rate loop, which ends with the global token,
    /// with this object, or at a frame rate outside 0 ... 255 (after one console error). Events go
    /// to the endpoint `StatsEventSender` chooses.
    explicit StatService(composition::Container& injectionScope);
    /// The same, sending to `endpointUrl` through `httpManager`.
    StatService(composition::Container& injectionScope, std::string endpointUrl,
                std::shared_ptr<StatsEventSender::HttpManager> httpManager);
    /// Stops the frame-rate loop and the pause handling, and cancels the sends under way.
    ~StatService();
    StatService(const StatService&) = delete;
    StatService& operator=(const StatService&) = delete;

    /// The time of the first launch.
    Instant RegDate() const noexcept { return _regDate; }
    /// The level sent with every event; a negative value makes the sends fail (and the events dropped).
    std::int32_t LastPlayedLevelId = 0;

    /// Sends "registration".
    void SendRegistration();
    /// Sends "session_start" with the last visit and the new session's number; a value the event
    /// refuses is written to the console as an error and nothing is sent.
    void SendSessionStart(std::int32_t sessionId, Instant lastVisit);
    /// Sends "session_end" with the ended session's number and duration (the end time is not
    /// sent); a value the event refuses is written to the console as an error and nothing is sent.
    void SendSessionEnd(std::int32_t sessionId, Instant sessionEndTime, std::int64_t prevSessionDuration);
    /// Writes the reason and the level to the console and sends "user_progression"; a value the
    /// event refuses raises its validation error.
    void SendUserProgression(std::int32_t playingLevelIdx, const std::string& playingLevelName,
                             UserProgressionReason reason, std::int32_t totalPlayedLevelsCompleted, std::int32_t weight,
                             std::int64_t travelTime);

    /// The member name of `reason` ("started", "won", "lost", "restart").
    static std::string_view ReasonName(UserProgressionReason reason) noexcept;

    /// The sender of the events.
    const StatsEventSender& EventsSender() const noexcept { return *_eventsSender; }
    /// The session count.
    const SessionWatcher& Sessions() const noexcept { return *_sessionWatcher; }

private:
    /// Where the sender posts when a constructor names it.
    struct Endpoint {
        std::string url;
        std::shared_ptr<StatsEventSender::HttpManager> httpManager;
    };
    StatService(composition::Container& injectionScope, std::optional<Endpoint> endpoint);

    /// The parameters every event of the game gets after the required ones.
    void AddCommonParameters(analytics::IAnalyticsEvent& analyticsEvent) const;
    /// Sends the frame rate every `FpsPeriod` until `cancellationToken` or a refused value ends it.
    tasks::IKiwoTask<> SendFps(tasks::CancellationToken cancellationToken);

    std::unique_ptr<StatsEventSender> _eventsSender;
    Instant _regDate{};
    std::shared_ptr<SessionWatcher> _sessionWatcher;
    /// The number of the session the watcher reports while it is being built.
    std::int32_t _reportedSessionId = 0;
    FPSCounterService* _fpsCounterService = nullptr;
    /// Cancelled by the global token and by the destructor.
    tasks::CancellationTokenSource _fpsSource;
    tasks::CancellationTokenRegistration _globalLink;
};

}  // namespace progression
