#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "composition/AddToDIContainerAttribute.h"
#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "engine/core/LoadContext.h"
#include "engine/tween/Tween.h"
#include "progression/BaseUI.h"
#include "util/Event.h"

namespace engine {
class GameObject;
}

namespace engine::ui {
class RectTransform;
}

namespace progression {

class ChestsModel;

/// The row of key slots of the lobby: slot i shows its key while the player holds more than i
/// keys; a key that arrives flies into its slot and sparkles there, a key that is spent goes.
/// Found in the scene scope.
class ThreeKeysTopUI : public BaseUI, public composition::IInjected, public composition::AddToDIContainer<false> {
public:
    /// Seconds a key flies from its start point into its slot.
    static constexpr float GiveKeyDuration = 0.7f;
    /// Seconds the arrival effect lives.
    static constexpr float EnablingParticlesLifetime = 2.0f;

    /// One key slot, as the scene sets it.
    class KeyUI {
    public:
        /// Shows the slot's key exactly when `existKey` (a flight in progress stops where it is).
        void Init(bool existKey);
        /// Puts the key at the start point's anchored position, shows it and moves its anchored
        /// position to (0, 0) over `GiveKeyDuration` seconds (the default easing); when it
        /// arrives, a copy of the arrival effect appears at the effect position for
        /// `EnablingParticlesLifetime` seconds. A flight already in progress is stopped first.
        void PlayGiveKey();

        /// The visible key.
        engine::ui::RectTransform* EnabledKey() const noexcept { return _enebledKey; }
        /// The key's current flight (a handle to no tween before the first).
        const engine::tween::Tween& GiveKeyTween() const noexcept { return _giveKeyTween; }

        /// Scene-file fields: "_enablingParticlesPosition", "_enablingParticlesPrefab",
        /// "_enebledKey", "_giveKeyStartPoint".
        static void Describe(engine::FieldList<KeyUI>& fields);

    private:
        /// Creates the arrival effect and schedules its destruction.
        void PlayEnablingParticles();

        engine::ui::RectTransform* _enablingParticlesPosition = nullptr;
        engine::TemplateRef _enablingParticlesPrefab;
        engine::ui::RectTransform* _enebledKey = nullptr;
        engine::ui::RectTransform* _giveKeyStartPoint = nullptr;
        engine::tween::Tween _giveKeyTween;
    };

    /// `DefaultOrder`.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Looks up the chests model (extra data ignored).
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Shows the screen with a fresh source, the slots by the keys held, and follows key changes.
    void Show() override;
    /// Stops following key changes and hides the screen.
    void Hide() override;

    /// The key slots.
    std::vector<KeyUI>& Keys() noexcept { return _keys; }

    /// Scene-file fields: "_keys".
    static void Describe(engine::FieldList<ThreeKeysTopUI>& fields);

private:
    /// Lost keys leave their slots (from the top); gained keys fly into theirs. Slots beyond the
    /// row are skipped.
    void OnKeysCountChanged(std::int32_t actualCount, std::int32_t diff);

    std::vector<KeyUI> _keys;
    ChestsModel* _chestsModel = nullptr;
    std::optional<util::Event<std::int32_t, std::int32_t>::SubscriptionId> _keysSubscription;
};

}  // namespace progression
