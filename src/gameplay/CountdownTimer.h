#pragma once

#include <memory>
#include <optional>

#include "composition/IInjected.h"
#include "config/CommonCollectionConfig.h"
#include "engine/core/Clock.h"
#include "engine/core/FieldList.h"
#include "engine/tween/Tween.h"
#include "gameplay/BaseUI.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace engine::ui {
class Text;
}

namespace gameplay {

/// The pre-race countdown of the in-race screen: with `N` = `CountdownSeconds` it shows "N",
/// "N-1", ... "1", each shrinking away within a second, then the last word, which shrinks away
/// during one more second. With `N` = 0 it shows "0" and nothing follows. The words change on the
/// engine's game time, k whole seconds after `Show`, so the last word comes in the frame in which
/// a delay of `N` seconds started with it ends (the race's start).
class CountdownTimer : public BaseUI, public composition::IInjected {
public:
    /// `UI`: injected before the level logic.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::UI; }
    /// Takes the countdown settings of the common configuration.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Shows the screen with a fresh source, shows `N` and starts the countdown (ending one still
    /// running): its steps wait on the game time. Raises `util::NullReferenceException` when it
    /// was not injected with countdown settings.
    void Show() override;
    /// Hides the screen and ends the countdown's steps, then kills the shrinking without
    /// completing it.
    void Hide() override;

    /// The shrinking of the word shown (a handle to no tween before `Show` or when `N` is 0).
    const engine::tween::Tween& CurrentTween() const noexcept { return _tween; }

    /// Scene-file fields: "_timerText".
    static void Describe(engine::FieldList<CountdownTimer>& fields);

private:
    /// Shrinks the word shown over a second and, at each whole second of game time after `start`,
    /// shows the next word at full size, until the last word has shrunk away.
    tasks::IKiwoTask<> Steps(engine::Duration start, int seconds, tasks::CancellationToken token);
    /// Starts shrinking the word shown from full size to nothing over one second.
    void Shrink();

    engine::ui::Text* _timerText = nullptr;
    engine::tween::Tween _tween;
    /// Ends the countdown's steps (cancelled by `Hide` and by the next `Show`).
    std::optional<tasks::CancellationTokenSource> _stepsSource;
    std::shared_ptr<const config::CountdownTimerConfig> _countdownTimerConfig;
};

}  // namespace gameplay
