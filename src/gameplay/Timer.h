#pragma once

#include <memory>
#include <string>

#include "composition/IInjected.h"
#include "config/LevelConfig.h"
#include "engine/core/FieldList.h"
#include "gameplay/BaseUI.h"
#include "tasks/CancellationToken.h"
#include "tasks/IKiwoTask.h"

namespace composition {
class CancelationTokensHolder;
}
namespace engine::ui {
class Text;
}

namespace gameplay {

/// The level-time display of the in-race screen: it shows the current level's `LevelTime` and,
/// once activated, counts it down to 0 a game second at a time.
class Timer : public BaseUI, public composition::IInjected {
public:
    /// `UI`: injected before the level logic.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::UI; }
    /// Takes the tokens holder and the record of the current level (of the levels model the
    /// `PlayerModelService` holds); a level without a record is noted, and `Show` fails on it.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Shows the screen with a fresh source and `LevelTime` in decimal; cancelling the scene
    /// token cancels that source. Raises `util::NullReferenceException` when the current level
    /// has no configuration record.
    void Show() override;
    /// Starts `StartTimer` with the token of the current show, without waiting for it; a failure
    /// other than a cancellation is raised again to the console. Raises
    /// `util::InvalidOperationException` before the first `Show`.
    void Activate();
    /// Shows `LevelTime`, `LevelTime` - 1, ... 0 one game second apart and ends one second after
    /// showing 0; a cancellation of `token` ends it where it is.
    tasks::IKiwoTask<> StartTimer(tasks::CancellationToken token);
    /// Hides the screen, which cancels its source and so stops `StartTimer`.
    void Hide() override;

    /// Scene-file fields: "_timerText".
    static void Describe(engine::FieldList<Timer>& fields);

private:
    engine::ui::Text* _timerText = nullptr;
    composition::CancelationTokensHolder* _cancelationTokensHolder = nullptr;
    std::shared_ptr<const config::LevelConfig> _levelConfig;
    /// The name of the level looked up, for the message when it has no record.
    std::string _levelName;
    /// The link from the scene token to the current source.
    tasks::CancellationTokenRegistration _sceneTokenLink;
};

}  // namespace gameplay
