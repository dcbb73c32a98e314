/*
 * Drives a bot from waypoint to waypoint with a coroutine that makes one pass per frame. Turning
 * input on picks a waypoint, creates a cancellation source and starts the flow; turning input off,
 * restarting or destruction cancels it. The flow and the respawn share the current and previous
 * waypoint, and the nearest-waypoint search passes over both, so the order in which they are
 * updated decides where the bot goes next.
 */
#include "gameplay/BotMoveController.h"

#include <glm/geometric.hpp>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/NextFrame.h"
#include "engine/core/Transform.h"
#include "gameplay/BotMovePoint.h"
#include "tasks/AsyncStateMachineTask.h"
#include "tasks/KiwoTasksUtilities.h"

namespace gameplay {

BotMoveController::ExtraData::ExtraData(std::string id, std::vector<BotMovePoint*> points)
    : IdExtraData(std::move(id)), Points(std::move(points)) {}

void BotMoveController::Describe(engine::FieldList<BotMoveController>& fields) { DescribeBase(fields); }

void BotMoveController::Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) {
    BaseMoveController::Inject(injectionScope, extraData);
    // The reference cast raises on a wrong type instead of yielding null. Only the list of
    // pointers is copied; the waypoints stay owned by the scene.
    _levelPoints = extraData ? dynamic_cast<const ExtraData&>(*extraData).Points : std::vector<BotMovePoint*>{};
}

void BotMoveController::TurnOffInput() {
    StopMove();
    CancelMoveProcess();
}

void BotMoveController::TurnOnInput() {
    if (_respawning && !_released) return;  // fell before the start: wait for the race to release it
    // The search passes over the waypoint still held as current, so switching input on again can
    // choose a different target than before.
    _currentPoint = GetClosestPoint(_levelPoints);
    _released = true;
    CancelMoveProcess();
    _moveTokenSource.emplace();
    // Leaving the scene cancels this source too, through a copy that shares its state.
    _moveSceneLink = _sceneToken.Register([source = *_moveTokenSource]() mutable { source.Cancel(); });
    tasks::KiwoTasksUtilities::RethrowError(MoveProcess(_moveTokenSource->Token()), true);
    SetEnabled(true);
}

void BotMoveController::Respawn() {
    // Must be set before the base call, which turns input on again, and cleared on both the normal
    // and the throwing path; left set, it would make a bot not yet released ignore the race's own
    // start.
    _respawning = true;
    try {
        BaseMoveController::Respawn();
    } catch (...) {
        _respawning = false;
        throw;
    }
    _respawning = false;
    _previousPoint = nullptr;
    // With nothing to pass over at first and waypoints A, B, C at distances 5, 1 and 2, the
    // restart takes B and this second search gives C.
    _currentPoint = GetClosestPoint(_levelPoints);
}

void BotMoveController::OnDestroy() {
    CancelMoveProcess();
    BaseMoveController::OnDestroy();
}

BotMovePoint* BotMoveController::GetClosestPoint(const std::vector<BotMovePoint*>& points) const {
    return ClosestBotMovePoint(points, GetTransform().Position(), _currentPoint, _previousPoint);
}

bool BotMoveController::IsMoveProcessRunning() const noexcept {
    // The scene link cancels the source without resetting it, so its presence alone does not prove
    // a running flow.
    return _moveTokenSource && !_moveTokenSource->IsCancellationRequested();
}

tasks::IKiwoTask<> BotMoveController::MoveProcess(tasks::CancellationToken token) {
    while (true) {
        if (_currentPoint != nullptr && _currentPoint->IsAble()) {
            const engine::Vector3 pointPosition = _currentPoint->Position();
            MoveTo(pointPosition);
            if (glm::distance(pointPosition, GetTransform().Position()) < ArrivalDistance) {
                // Chosen before the two fields shift, because both ways of choosing need the
                // waypoint the bot came from.
                BotMovePoint* next = _currentPoint->IsStaticPoint() ? _currentPoint->GetNextPoint(_previousPoint)
                                                                    : GetClosestPoint(_levelPoints);
                _previousPoint = _currentPoint;
                _currentPoint = next;
            }
        } else {
            // Standing still with the component off: no physics step looks for a fall, so the
            // wait does. The fall turns input off, which ends this flow; the respawn starts a new one.
            StopMove();
            if (StartFallWhenDropping()) token.ThrowIfCancellationRequested();
        }
        co_await engine::NextFrame{};
        // Checked before anything else: a bot destroyed meanwhile has cancelled the token.
        token.ThrowIfCancellationRequested();
    }
}

void BotMoveController::CancelMoveProcess() {
    _moveSceneLink.Dispose();
    if (!_moveTokenSource) return;
    // The member is emptied before cancelling, so code that runs during the cancellation already
    // finds no running flow.
    tasks::CancellationTokenSource source = *_moveTokenSource;  // copies share the cancellation
    _moveTokenSource.reset();
    source.Cancel();
}

}  // namespace gameplay
