#pragma once

#include <memory>

#include "composition/IInjected.h"
#include "config/CommonCollectionConfig.h"
#include "engine/core/FieldList.h"
#include "engine/tween/Tween.h"
#include "gameplay/BaseUI.h"

namespace engine::ui {
class Text;
}

namespace gameplay {

/// The pre-race countdown of the in-race screen: with `N` = `CountdownSeconds` it shows "N",
/// "N-1", ... "1", each shrinking away within a second, then the last word, which shrinks away
/// during one more second. With `N` = 0 it shows "0" and nothing follows.
class CountdownTimer : public BaseUI, public composition::IInjected {
public:
    /// `UI`: injected before the level logic.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::UI; }
    /// Takes the countdown settings of the common configuration.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Shows the screen with a fresh source, shows `N` and starts the countdown's tween sequence.
    /// Raises `util::NullReferenceException` when it was not injected with countdown settings.
    void Show() override;
    /// Hides the screen, then kills the countdown's tweens without completing them.
    void Hide() override;

    /// The running countdown (a handle to no tween before `Show` or when `N` is 0).
    const engine::tween::Tween& CurrentTween() const noexcept { return _tween; }

    /// Scene-file fields: "_timerText".
    static void Describe(engine::FieldList<CountdownTimer>& fields);

private:
    engine::ui::Text* _timerText = nullptr;
    engine::tween::Tween _tween;
    std::shared_ptr<const config::CountdownTimerConfig> _countdownTimerConfig;
};

}  // namespace gameplay
