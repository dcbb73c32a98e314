/*
 * Counts a level's time down on screen, one number a second. Inject picks the configuration record
 * of the current level, Show writes the full time and links the countdown's cancellation to the
 * scene's, and Activate starts the countdown. Inject and Show have to come before Activate.
 */
#include "gameplay/Timer.h"

#include <string>

#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/FieldCodec.h"
#include "engine/ui/Text.h"
#include "progression/LevelsModel.h"
#include "progression/PlayerModelService.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace gameplay {

void Timer::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _cancelationTokensHolder = &injectionScope.Locate<composition::CancelationTokensHolder>();
    const auto& levels = injectionScope.Locate<config::RemoteConfigsService>().LevelsCollectionConfig;
    const auto& players = injectionScope.Locate<progression::PlayerModelService>();
    if (!players.LevelsModel)
        throw util::NullReferenceException("Timer: the PlayerModelService has no levels model yet");
    // The level is fixed here: a later change of the current level has no effect until the next
    // injection.
    _levelName = progression::SceneName(players.LevelsModel->CurrentLevel);
    const config::LevelConfig* level = levels ? levels->GetById(_levelName) : nullptr;
    // Shares the collection's lifetime: a refresh replaces the collection as a whole.
    _levelConfig = level ? std::shared_ptr<const config::LevelConfig>(levels, level) : nullptr;
}

void Timer::Show() {
    BaseUI::Show();
    if (!_levelConfig) {
        throw util::NullReferenceException("Timer: there is no configuration record of the level '" + _levelName + "'");
    }
    if (!_cancelationTokensHolder) throw util::NullReferenceException("Timer: it was not injected");
    Required(_timerText, "_timerText").Content = std::to_string(_levelConfig->LevelTime);
    // The link of an earlier Show is released first, so repeated calls leave a single
    // registration.
    _sceneTokenLink.Dispose();
    // The source itself, not this screen: the scene may be cancelled after the screen is gone.
    _sceneTokenLink = _cancelationTokensHolder->SceneToken().Register([source = *_cancellationToken]() mutable {
        if (!source.IsCancellationRequested()) source.Cancel();
    });
}

void Timer::Activate() {
    if (!_cancellationToken) throw util::InvalidOperationException("Timer: Activate needs a shown timer");
    // The countdown is started without being awaited, so Activate returns while it is still
    // running.
    tasks::KiwoTasksUtilities::RethrowError(StartTimer(_cancellationToken->Token()), true);
}

tasks::IKiwoTask<> Timer::StartTimer(tasks::CancellationToken token) {
    engine::ui::Text& text = Required(_timerText, "_timerText");
    if (!_levelConfig) {
        throw util::NullReferenceException("Timer: there is no configuration record of the level '" + _levelName + "'");
    }
    // Zero is shown and waited for too: a time of 3 shows 3, 2, 1, 0 and awaits four delays, so
    // the task ends a second after the 0 appears.
    for (std::int32_t t = _levelConfig->LevelTime; t >= 0; --t) {
        text.Content = std::to_string(t);
        // The delay takes the token, so a cancellation can end the countdown in the middle of a
        // second.
        const tasks::IKiwoTask<> second = tasks::KiwoTasksUtilities::Delay(1000, token);
        co_await second;
    }
}

void Timer::Hide() {
    BaseUI::Hide();
    // Once the screen is hidden, a scene cancellation no longer needs to reach its source.
    _sceneTokenLink.Dispose();
}

void Timer::Describe(engine::FieldList<Timer>& fields) { fields.Field("_timerText", &Timer::_timerText); }

}  // namespace gameplay
