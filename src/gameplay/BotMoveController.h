#pragma once

#include <optional>
#include <string>
#include <vector>

#include "composition/IExtraData.h"
#include "engine/core/FieldList.h"
#include "gameplay/BaseMoveController.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace gameplay {

class BotMovePoint;

/// Moves a bot along the level's waypoint graph. While its input is on, a per-frame flow heads
/// for the current waypoint and, on arrival (closer than `ArrivalDistance`), picks the next one:
/// a random connection that does not lead straight back for a fixed waypoint, the nearest other
/// waypoint for one that is not fixed in place. A waypoint on a moving platform is not headed
/// for while the platform moves: the bot stands where it is until it stops, and falls (then
/// respawns) should it drop meanwhile.
class BotMoveController : public BaseMoveController {
public:
    /// What a bot is made with: its configuration id and the level's waypoints.
    class ExtraData : public composition::IdExtraData {
    public:
        /// Data for the bot with configuration `id` on a level whose waypoints are `points`.
        ExtraData(std::string id, std::vector<BotMovePoint*> points);

        /// The level's waypoints.
        std::vector<BotMovePoint*> Points;
    };

    /// A bot has arrived at its waypoint once it is nearer to it than this.
    static constexpr float ArrivalDistance = 0.1f;

    /// The scene-file fields (the base's "_animator").
    static void Describe(engine::FieldList<BotMoveController>& fields);

    /// The base injection, then the waypoints of `extraData`, which must be an `ExtraData`
    /// (`std::bad_cast` otherwise; no waypoints without extra data).
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Stops the bot where it is and ends its movement flow.
    void TurnOffInput() override;

    /// Heads for the nearest waypoint (an empty waypoint list raises `std::out_of_range`): ends a
    /// movement flow still running, starts a new one, whose first pass runs at once, and enables
    /// the component. Before the bot was first released, a respawn after a fall does
    /// not release it: it stands at its start until the race turns its input on.
    void TurnOnInput() override;

    /// The base respawn (which restarts the flow toward the nearest waypoint), then forgets the
    /// previous waypoint and picks the nearest waypoint once more, now passing over the one the
    /// restart picked unless that one is the first of the list.
    void Respawn() override;

    /// Ends the movement flow, then the base's destruction.
    void OnDestroy() override;

    /// The waypoint of `points` nearest to the bot that is neither the current nor the previous
    /// waypoint, starting from the first entry (see `ClosestBotMovePoint`).
    BotMovePoint* GetClosestPoint(const std::vector<BotMovePoint*>& points) const;

    /// The waypoint the bot heads for (none once it reached a waypoint without connections).
    BotMovePoint* CurrentPoint() const noexcept { return _currentPoint; }
    /// The waypoint reached before the current one.
    BotMovePoint* PreviousPoint() const noexcept { return _previousPoint; }
    /// Whether a movement flow is running.
    bool IsMoveProcessRunning() const noexcept;

private:
    /// Once a frame until `token` is cancelled: heads for the current waypoint when it is usable
    /// (picking the next one on arrival), else stops the bot.
    tasks::IKiwoTask<> MoveProcess(tasks::CancellationToken token);

    /// Cancels the running movement flow, if any, and unlinks it from the scene token.
    void CancelMoveProcess();

    BotMovePoint* _previousPoint = nullptr;
    BotMovePoint* _currentPoint = nullptr;
    std::vector<BotMovePoint*> _levelPoints;
    /// Stops the running movement flow. (The scene token is the base's `_sceneToken`.)
    std::optional<tasks::CancellationTokenSource> _moveTokenSource;
    /// The link of `_moveTokenSource` to the scene token.
    tasks::CancellationTokenRegistration _moveSceneLink;
    /// Input was turned on from outside at least once (the race released the bot).
    bool _released = false;
    /// Inside `Respawn`, so `TurnOnInput` comes from the respawn, not from the race.
    bool _respawning = false;
};

}  // namespace gameplay
