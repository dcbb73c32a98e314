#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/FieldList.h"
#include "engine/core/Resources.h"
#include "progression/BaseUI.h"

namespace engine {
class GameObject;
}

namespace engine::anim {
class ParticleEffect;
}

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace progression {

/// One chest tile of the chests window: closed until tapped, then showing its coins or its skin.
/// The window decides the contents; the tile only reports the tap and shows what it is told.
class ChestInChestsUI : public BaseUI {
public:
    /// What the tile calls with itself when it is tapped.
    using OpenChestHandler = std::function<void(ChestInChestsUI&)>;

    /// Whether the tile was tapped since it was shown.
    bool isOpened = false;

    /// Shows the tile closed (`closedSprite`, no text) with a fresh source; a tap then calls
    /// `openChestHandler` with the tile.
    void Show(OpenChestHandler openChestHandler);
    /// Removes the button's click handlers and hides the tile.
    void Hide() override;
    /// Makes the button clickable exactly when `available`.
    void SetAwailable(bool available);

    /// Shows the skin: plays `toolParticles`, the text "Skin!!!" and `skinSprite`.
    void OpenWithSkin();
    /// Shows `coins`: plays `coinsParticles`, the amount in decimal digits and `coinsSprite`.
    void OpenWithCoins(std::int32_t coins);

    /// The tile's button.
    engine::ui::Button* Button() const noexcept { return button; }
    /// The tile's picture.
    engine::ui::Image* Icon() const noexcept { return icon; }
    /// The tile's text.
    engine::ui::Text* Label() const noexcept { return text; }

    /// Scene-file fields: "button", "icon", "closedSprite", "coinsSprite", "skinSprite",
    /// "coinsParticles", "toolParticles", "text", "_openChestsUi".
    static void Describe(engine::FieldList<ChestInChestsUI>& fields);

private:
    /// Marks the tile opened, makes it unclickable and calls the handler with it.
    void OpenChestPressed();

    engine::ui::Button* button = nullptr;
    engine::ui::Image* icon = nullptr;
    engine::Sprite closedSprite;
    engine::Sprite coinsSprite;
    engine::Sprite skinSprite;
    engine::anim::ParticleEffect* coinsParticles = nullptr;
    engine::anim::ParticleEffect* toolParticles = nullptr;
    engine::ui::Text* text = nullptr;
    /// The window the tile belongs to, as the template names it; not used.
    engine::GameObject* _openChestsUi = nullptr;
    OpenChestHandler _openChestHandler;
};

}  // namespace progression
