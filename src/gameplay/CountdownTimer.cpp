#include "gameplay/CountdownTimer.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "composition/Container.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/MainThread.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "tasks/KiwoTasksUtilities.h"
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
    // A countdown still running from an earlier show ends here.
    if (_stepsSource) _stepsSource->Cancel();
    _stepsSource.reset();
    _tween.Kill();
    _tween = {};
    if (seconds <= 0) return;
    // The steps keep to the game time the race's own delay reads: tweens add up float frame
    // times, which drift from it by a frame within a few seconds.
    _stepsSource.emplace();
    tasks::KiwoTasksUtilities::RethrowError(
        Steps(engine::MainThread::CurrentGameTime(), seconds, _stepsSource->Token()), true);
}

void CountdownTimer::Shrink() {
    engine::Transform& shrinking = _timerText->GetTransform();
    _tween.Kill();
    shrinking.SetLocalScale(engine::Vector3(1.0f));
    _tween = engine::tween::TweenManager::Current().Scale(shrinking, 0.0f, 1.0f).SetEase(engine::tween::Ease::Linear);
}

tasks::IKiwoTask<> CountdownTimer::Steps(engine::Duration start, int seconds, tasks::CancellationToken token) {
    const std::optional<std::string> lastWord = _countdownTimerConfig->LastWord;
    for (int k = seconds - 1; k >= 0; --k) {
        Shrink();
        // Ends exactly `seconds - k` seconds after the start, whatever the frames' lengths.
        const engine::Duration at = start + std::chrono::seconds(seconds - k);
        const tasks::IKiwoTask<> step = tasks::KiwoTasksUtilities::Delay(
            std::max(engine::Duration::zero(), at - engine::MainThread::CurrentGameTime()), token);
        co_await step;  // a cancelled wait (the screen hidden, shown again or gone) ends the flow here
        _timerText->Content = k != 0 ? std::to_string(k) : lastWord.value_or("");
    }
    // The last word shrinks away like the others.
    Shrink();
}

void CountdownTimer::Hide() {
    BaseUI::Hide();
    if (_stepsSource) _stepsSource->Cancel();
    _tween.Kill();
}

void CountdownTimer::Describe(engine::FieldList<CountdownTimer>& fields) {
    fields.Field("_timerText", &CountdownTimer::_timerText);
}

}  // namespace gameplay
