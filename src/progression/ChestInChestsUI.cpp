/*
 * Runs one chest tile through closed, tapped and revealed. `Show` resets the picture and text and
 * stores the handler; a tap marks the tile, locks its button and passes the tile to that handler,
 * which can answer with `OpenWithSkin` or `OpenWithCoins`. The particle effects are optional,
 * while the button, text and picture are required.
 */
#include "progression/ChestInChestsUI.h"

#include <string>
#include <utility>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/FieldCodec.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace progression {

void ChestInChestsUI::Show(OpenChestHandler openChestHandler) {
    engine::ui::Button& clicked = Required(button, "button");
    engine::ui::Text& label = Required(text, "text");
    engine::ui::Image& picture = Required(icon, "icon");
    BaseUI::Show();
    _openChestHandler = std::move(openChestHandler);
    // Without this, showing the tile again with no `Hide` between would make one tap call the
    // handler twice.
    clicked.RemoveAllListeners();
    clicked.OnClick().Subscribe([this] { OpenChestPressed(); });
    label.Content.clear();
    picture.Sprite = closedSprite;
    isOpened = false;
}

void ChestInChestsUI::Hide() {
    if (button) button->RemoveAllListeners();
    BaseUI::Hide();
}

// `Show` does not touch this flag, so a tile locked by a tap needs a call with true before it can
// be tapped again.
void ChestInChestsUI::SetAwailable(bool available) { Required(button, "button").Interactable = available; }

void ChestInChestsUI::OpenChestPressed() {
    isOpened = true;
    // Locked before the handler runs, so a value the handler sets through `SetAwailable` stands.
    Required(button, "button").Interactable = false;
    if (_openChestHandler) _openChestHandler(*this);
}

void ChestInChestsUI::OpenWithSkin() {
    isOpened = true;
    if (toolParticles) toolParticles->Play();
    Required(text, "text").Content = "Skin!!!";
    Required(icon, "icon").Sprite = skinSprite;
}

void ChestInChestsUI::OpenWithCoins(std::int32_t coins) {
    if (coinsParticles) coinsParticles->Play();
    Required(text, "text").Content = std::to_string(coins);
    Required(icon, "icon").Sprite = coinsSprite;
}

void ChestInChestsUI::Describe(engine::FieldList<ChestInChestsUI>& fields) {
    fields.Field("button", &ChestInChestsUI::button)
        .Field("icon", &ChestInChestsUI::icon)
        .Field("closedSprite", &ChestInChestsUI::closedSprite)
        .Field("coinsSprite", &ChestInChestsUI::coinsSprite)
        .Field("skinSprite", &ChestInChestsUI::skinSprite)
        .Field("coinsParticles", &ChestInChestsUI::coinsParticles)
        .Field("toolParticles", &ChestInChestsUI::toolParticles)
        .Field("text", &ChestInChestsUI::text)
        .Field("_openChestsUi", &ChestInChestsUI::_openChestsUi);
}

}  // namespace progression
