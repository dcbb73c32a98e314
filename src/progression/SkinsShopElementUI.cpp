/*
 * Drives one tile of the skins shop, from the click on its button to the loading of its icon.
 * Inject must supply the configuration and Show the skin id before UpdateUI can find an icon name;
 * Show also renews the token that the icon wait depends on. UpdateUI starts a coroutine that sets
 * the button, the outline and the icon of the state, then, for a tile neither locked nor closed,
 * swaps in the skin's own sprite once it has loaded. Hide ends that wait through the token.
 */
#include "progression/SkinsShopElementUI.h"

#include <memory>
#include <utility>

#include "composition/Container.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/UiAnimationPlayer.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/FieldCodec.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "tasks/KiwoTasksUtilities.h"

namespace progression {

void SkinsShopElementUI::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _remoteConfigsService = &injectionScope.Locate<config::RemoteConfigsService>();
}

void SkinsShopElementUI::Show(const std::string& skinId, SelectHandler onSkinSelectHandler) {
    _skinId = skinId;
    engine::ui::Button& tileButton = Required(_button, "button");
    // Listeners of an earlier Show go first, or one click would call both the old and the new
    // handler.
    tileButton.RemoveAllListeners();
    if (onSkinSelectHandler) {
        tileButton.OnClick().Subscribe([this, handler = std::move(onSkinSelectHandler)] { handler(*this); });
    }
    BaseUI::Show();
}

void SkinsShopElementUI::Hide() {
    // The pointer is tested instead of going through Required, so a tile without a button can
    // still be hidden.
    if (_button) _button->RemoveAllListeners();
    BaseUI::Hide();
}

void SkinsShopElementUI::UpdateUI(bool locked, bool selected, bool closed) {
    // Reported here rather than raised into the caller: a load cancelled by `Hide` would
    // otherwise break off the hiding of the shop that hides this tile.
    UpdateUIFlow(locked, selected, closed).Fail([](const std::exception_ptr& error) {
        engine::ConsoleLog::Exception(error, "Unhandled error in a skins shop tile");
    });
}

tasks::IKiwoTask<> SkinsShopElementUI::UpdateUIFlow(bool locked, bool selected, bool closed) {
    engine::ui::Image& image = Required(_icon, "icon");
    Required(_button, "button").Interactable = !locked && !closed;
    Required(_outlineImage, "outlineImage").Color = selected ? _selectionColor : engine::Color{};
    // Locked is tested before closed because SkinsShopUI marks a locked tile closed as well, and
    // the locked icon has to win.
    if (locked) {
        image.Sprite = _lockedIcon;
        co_return;
    }
    if (closed) {
        image.Sprite = _closedIcon;
        co_return;
    }
    image.Sprite = _defaultIcon;
    const auto& collection = _remoteConfigsService ? _remoteConfigsService->SkinCollection : nullptr;
    const config::SkinConfig* skin = collection ? collection->GetByID(_skinId) : nullptr;
    if (!skin || !skin->IconName || skin->IconName->empty()) co_return;
    // The shared pointer stays in the coroutine's frame across the wait, which keeps alive the
    // load that the predicate below reaches through a raw pointer.
    std::shared_ptr<engine::SpriteLoad> load = engine::Resources::Current().LoadSpriteAsync(*skin->IconName);
    // The wait is made in a statement of its own: the compiler mishandles a capturing lambda
    // made inside the awaited expression of a coroutine (the capture is released twice).
    tasks::IKiwoTask<> loaded =
        tasks::KiwoTasksUtilities::WaitWhile([pending = load.get()] { return !pending->IsDone(); }, ShowToken());
    co_await loaded;
    // A failed load leaves the default icon set above in place.
    if (load->Succeeded()) image.Sprite = load->Result();
}

engine::anim::UiAnimationPlayer& SkinsShopElementUI::HighlightAnim() const {
    return Required(_highlightAnim, "highlightAnim");
}

engine::anim::ParticleEffect& SkinsShopElementUI::Particles() const { return Required(_particles, "particles"); }

void SkinsShopElementUI::Describe(engine::FieldList<SkinsShopElementUI>& fields) {
    fields.Field("lockedIcon", &SkinsShopElementUI::_lockedIcon)
        .Field("defaultIcon", &SkinsShopElementUI::_defaultIcon)
        .Field("closedIcon", &SkinsShopElementUI::_closedIcon)
        .Field("button", &SkinsShopElementUI::_button)
        .Field("icon", &SkinsShopElementUI::_icon)
        .Field("outlineImage", &SkinsShopElementUI::_outlineImage)
        .Field("SelectionColor", &SkinsShopElementUI::_selectionColor)
        .Field("highlightAnim", &SkinsShopElementUI::_highlightAnim)
        .Field("particles", &SkinsShopElementUI::_particles);
}

}  // namespace progression
