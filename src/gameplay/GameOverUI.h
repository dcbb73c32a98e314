#pragma once

#include <cstdint>
#include <memory>

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "config/CommonCollectionConfig.h"
#include "engine/core/FieldList.h"
#include "engine/tween/Tween.h"
#include "gameplay/BaseUI.h"
#include "gameplay/GameOverStatus.h"

namespace engine::ui {
class Text;
}

namespace gameplay {

/// A finishing place (`First` = 1 ... `Fifth` = 5, `NotFinished` = 0), defined with the runners.
enum class Place : std::int32_t;

/// The base of the two game-over screens: a phrase that tells the outcome and pulses while the
/// screen is shown. Found in the scene scope under the derived screen's class.
class GameOverUI : public BaseUI, public composition::IInjected, public composition::AddToDIContainer<false> {
public:
    /// Shows the screen with a fresh source and starts the phrase's endless pulse: a linear scale
    /// to `PlaceTextScaleValue` over `PlaceTextScaleDuration` seconds and back to unit scale over
    /// as long. Raises
    /// `util::NullReferenceException` when it was not injected with screen settings.
    void Show() override;
    /// Hides the screen, then kills the pulse.
    void Hide() override;
    /// `UI`: injected before the level logic.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::UI; }
    /// Takes the screen settings of the common configuration.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;
    /// Sets the phrase: `GameOverDiedPhrase` for `Died`, `GameOverTimeOutPhrase` for `TimeOut`,
    /// `PlacePhrases[place]` for `Finished` (`std::out_of_range` when the place has no phrase);
    /// any other status changes nothing.
    virtual void SetStatus(GameOverStatus status, Place place);

    /// The running pulse (a handle to no tween before `Show`).
    const engine::tween::Tween& CurrentTween() const noexcept { return _tween; }

    /// Scene-file fields: "_gameOverPhrase".
    static void Describe(engine::FieldList<GameOverUI>& fields) { DescribeBase(fields); }

protected:
    /// Adds this class's scene-file fields to those of a derived screen.
    template <class Screen>
    static void DescribeBase(engine::FieldList<Screen>& fields) {
        fields.template Field<engine::ui::Text*>("_gameOverPhrase", &Screen::_gameOverPhrase);
    }

    /// Kills the pulse when there is one.
    void KillTween() { _tween.Kill(); }

    engine::ui::Text* _gameOverPhrase = nullptr;

private:
    const config::UIConfig& Config() const;

    std::shared_ptr<const config::UIConfig> _uiConfig;
    engine::tween::Tween _tween;
};

}  // namespace gameplay
