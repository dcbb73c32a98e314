#pragma once

#include <functional>
#include <string>

#include "composition/IInjected.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/core/Resources.h"
#include "progression/BaseUI.h"
#include "tasks/IKiwoTask.h"

namespace config {
class RemoteConfigsService;
}

namespace engine::anim {
class ParticleEffect;
class UiAnimationPlayer;
}  // namespace engine::anim

namespace engine::ui {
class Button;
class Image;
}  // namespace engine::ui

namespace progression {

/// One skin's tile in the skins shop: its icon (the skin's own once loaded, or the icon of the
/// locked or closed state), an outline tinted for the worn skin, a button that selects it, a
/// highlight animation and a particle effect for the roulette.
class SkinsShopElementUI : public BaseUI, public composition::IInjected {
public:
    /// What a click on the tile calls, with the tile.
    using SelectHandler = std::function<void(SkinsShopElementUI&)>;

    /// `DefaultOrder`.
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Looks up the configuration service, the source of the skin's icon name.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Becomes the tile of `skinId`; a click on its button calls `onSkinSelectHandler` with the
    /// tile. Then shows the tile with a fresh cancellation source.
    void Show(const std::string& skinId, SelectHandler onSkinSelectHandler);
    /// Removes the button's listeners and hides the tile (cancelling a pending icon load).
    void Hide() override;

    /// Shows the state of the skin: the button is clickable only when neither `locked` nor
    /// `closed`; the outline has the selection colour when `selected`, else white; the icon is
    /// the locked icon, else the closed icon, else the default icon until the skin's own sprite
    /// (by its `IconName`) has loaded, which then replaces it. An unknown or absent icon name
    /// keeps the default icon. Runs as a flow of its own; its errors, and the cancellation of a
    /// load by `Hide`, are written to the log as unhandled errors.
    void UpdateUI(bool locked, bool selected, bool closed);

    /// The tile's skin id (set by `Show`).
    const std::string& SkinId() const noexcept { return _skinId; }

    /// The highlight animation of the roulette.
    engine::anim::UiAnimationPlayer& HighlightAnim() const;
    /// The _particles of a newly bought skin.
    engine::anim::ParticleEffect& Particles() const;

    /// Scene-file fields: "lockedIcon", "defaultIcon", "closedIcon", "button", "icon",
    /// "outlineImage", "SelectionColor", "highlightAnim", "particles".
    static void Describe(engine::FieldList<SkinsShopElementUI>& fields);

private:
    tasks::IKiwoTask<> UpdateUIFlow(bool locked, bool selected, bool closed);

    engine::Sprite _lockedIcon;
    engine::Sprite _defaultIcon;
    engine::Sprite _closedIcon;
    engine::ui::Button* _button = nullptr;
    engine::ui::Image* _icon = nullptr;
    engine::ui::Image* _outlineImage = nullptr;
    engine::Color _selectionColor;
    engine::anim::UiAnimationPlayer* _highlightAnim = nullptr;
    engine::anim::ParticleEffect* _particles = nullptr;
    std::string _skinId;
    const config::RemoteConfigsService* _remoteConfigsService = nullptr;
};

}  // namespace progression
