#include "gameplay/TweenTaskUtils.h"

#include "tasks/KiwoTasksUtilities.h"

namespace gameplay {

namespace {

/// Removes a registration from its token when the wait ends, so a long-lived token does not keep
/// the tween of every finished wait.
struct RegistrationGuard {
    tasks::CancellationTokenRegistration& registration;
    ~RegistrationGuard() { registration.Dispose(); }
};

}  // namespace

tasks::IKiwoTask<> TweenTaskUtils::WaitCompleteAsync(engine::tween::Tween tween, tasks::CancellationToken token) {
    tasks::CancellationTokenRegistration kill = token.Register([tween]() mutable { tween.Kill(); });
    const RegistrationGuard guard{kill};
    // The wait is made before the await: g++ 12 destroys a temporary of an awaited expression
    // that holds a callable twice.
    const tasks::IKiwoTask<> wait =
        tasks::KiwoTasksUtilities::WaitWhile([tween] { return tween.IsActive() && !tween.IsComplete(); }, token);
    co_await wait;
}

}  // namespace gameplay
