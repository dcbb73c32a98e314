#pragma once

#include "engine/tween/Tween.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace gameplay {

/// Tweens as tasks.
class TweenTaskUtils {
public:
    /// A task that resolves on the first frame check at which `tween` is no longer active or has
    /// completed (at once when it already is, or refers to no tween). Cancelling `token` kills the
    /// tween without completing it and rejects the task as cancelled.
    static tasks::IKiwoTask<> WaitCompleteAsync(engine::tween::Tween tween, tasks::CancellationToken token = {});
};

}  // namespace gameplay
