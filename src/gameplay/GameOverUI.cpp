/*
 * Runs the outcome phrase of a game-over screen from settings that Inject keeps. SetStatus writes
 * the text and Show pulses its scale; neither depends on the other, so the text can be set while
 * the screen is still hidden. The endless sequence does not complete by itself, so its handle is
 * kept for Hide or the next Show to kill.
 */
#include "gameplay/GameOverUI.h"

#include <stdexcept>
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

void GameOverUI::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    // Without common settings the pointer becomes null here and the error is put off to the first
    // Config call.
    const auto& common = injectionScope.Locate<config::RemoteConfigsService>().CommonCollectionConfig;
    // Shares the record's lifetime: a refresh replaces the record as a whole.
    _uiConfig =
        common && common->UIConfig ? std::shared_ptr<const config::UIConfig>(common, &*common->UIConfig) : nullptr;
}

const config::UIConfig& GameOverUI::Config() const {
    if (!_uiConfig) throw util::NullReferenceException("GameOverUI: the configuration has no UIConfig");
    return *_uiConfig;
}

void GameOverUI::Show() {
    BaseUI::Show();
    const config::UIConfig& config = Config();
    engine::Transform& phrase = Required(_gameOverPhrase, "_gameOverPhrase").GetTransform();
    // On a repeated Show, the earlier endless sequence would otherwise go on scaling the same
    // phrase alongside the new one.
    _tween.Kill();
    _tween = {};
    auto& tweens = engine::tween::TweenManager::Current();
    engine::tween::Sequence pulse = tweens.CreateSequence();
    pulse
        .Append(tweens.Scale(phrase, engine::Vector3(config.PlaceTextScaleValue), config.PlaceTextScaleDuration)
                    .SetEase(engine::tween::Ease::Linear))
        .Append(tweens.Scale(phrase, engine::Vector3(1.0f), config.PlaceTextScaleDuration)
                    .SetEase(engine::tween::Ease::Linear));
    // Restart causes no jump, because the second half has already brought the scale back to 1.
    // With a duration of 0.5 one pulse takes a second.
    pulse.SetLoops(-1, engine::tween::LoopType::Restart);
    _tween = pulse;
}

void GameOverUI::Hide() {
    BaseUI::Hide();
    KillTween();
}

void GameOverUI::SetStatus(GameOverStatus status, Place place) {
    const config::UIConfig& config = Config();
    engine::ui::Text& phrase = Required(_gameOverPhrase, "_gameOverPhrase");
    switch (status) {
        case GameOverStatus::Died: phrase.Content = config.GameOverDiedPhrase.value_or(""); break;
        case GameOverStatus::TimeOut: phrase.Content = config.GameOverTimeOutPhrase.value_or(""); break;
        case GameOverStatus::Finished: {
            const auto key = static_cast<std::int32_t>(place);
            // The key is the place's number, so First looks up 1.
            if (!config.PlacePhrases || !config.PlacePhrases->contains(key)) {
                throw std::out_of_range("GameOverUI: the configuration has no phrase for the place " +
                                        std::to_string(key));
            }
            phrase.Content = config.PlacePhrases->at(key);
            break;
        }
        default: break;
    }
}

}  // namespace gameplay
