#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "engine/tween/Tween.h"
#include "progression/BaseUI.h"

namespace engine::ui {
class Text;
}

namespace progression {

class CoinsModel;

/// The coin balance of the lobby: shows the balance and counts up or down to every new one over
/// `_changeDuration` seconds; a change during the count continues from the value shown.
/// Exported into the scene scope.
class CoinsCounterUI : public BaseUI, public composition::IInjected, public composition::AddToDIContainer<false> {
public:
    /// With the other lobby screens.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Looks up `CoinsModel` (extra data ignored).
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Visible with a fresh cancellation source, showing the balance at once and following its changes.
    void Show() override;
    /// Stops following the balance and the count, then hides as every screen.
    void Hide() override;

    /// The value on the screen now.
    std::int32_t ShownCoins() const { return _uiCoinsCount; }

    /// Scene-file fields: "_text", "_changeDuration".
    static void Describe(engine::FieldList<CoinsCounterUI>& fields);

private:
    /// Counts from the value shown to `count`.
    void CoinsModelOnCoinsChangedEvent(std::int32_t count, std::int32_t diff);
    /// Shows `coins`.
    void SetShown(std::int32_t coins);

    engine::ui::Text* _text = nullptr;
    float _changeDuration = 0.3f;
    engine::tween::Tween _changeCoinsTweener;
    CoinsModel* _coinsModel = nullptr;
    std::int32_t _uiCoinsCount = 0;
    /// The subscription to the balance's changes while shown.
    std::optional<std::uint64_t> _subscription;
};

}  // namespace progression
