#include "gameplay/CountdownTimer.h"

#include <string>

#include "composition/Container.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "util/Errors.h"

namespace gameplay {

void CountdownTimer::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    const auto& common = injectionScope.Locate<config::RemoteConfigsService>().CommonCollectionConfig;
    // Shares the record's lifetime: a refresh replaces the record as a whole.
    _countdownTimerConfig =
        common && common->CountdownTimerConfig
            ? std::shared_ptr<const config::CountdownTimerConfig>(common, &*common->CountdownTimerConfig)
            : nullptr;
}

void CountdownTimer::Show() {
    BaseUI::Show();
    if (!_countdownTimerConfig) {
        throw util::NullReferenceException("CountdownTimer: the configuration has no CountdownTimerConfig");
    }
    engine::ui::Text& text = Required(_timerText, "_timerText");
    const int seconds = _countdownTimerConfig->CountdownSeconds;
    text.Content = std::to_string(seconds);
    _tween = {};
    if (seconds <= 0) return;

    auto& tweens = engine::tween::TweenManager::Current();
    engine::Transform& shrinking = text.GetTransform();
    engine::tween::Sequence countdown = tweens.CreateSequence();
    for (int k = seconds - 1; k >= 0; --k) {
        countdown.Append(tweens.Scale(shrinking, 0.0f, 1.0f)
                             .SetEase(engine::tween::Ease::Linear)
                             .OnComplete([&text, &shrinking, k, lastWord = _countdownTimerConfig->LastWord] {
                                 text.Content = k != 0 ? std::to_string(k) : lastWord.value_or("");
                                 shrinking.SetLocalScale(engine::Vector3(1.0f));
                             }));
    }
    // The last word shrinks away in the same sequence, so hiding the screen stops it too.
    countdown.Append(tweens.Scale(shrinking, 0.0f, 1.0f).SetEase(engine::tween::Ease::Linear));
    _tween = countdown;
}

void CountdownTimer::Hide() {
    BaseUI::Hide();
    _tween.Kill();
}

void CountdownTimer::Describe(engine::FieldList<CountdownTimer>& fields) {
    fields.Field("_timerText", &CountdownTimer::_timerText);
}

}  // namespace gameplay
