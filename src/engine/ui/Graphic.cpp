#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine::ui {

engine::Color Graphic::DrawnColor() const {
    engine::Color drawn = Color;
    drawn.a *= CanvasGroup::CombinedAlpha(Owner());
    return drawn;
}

bool Graphic::SetProperty(std::string_view name, const PropertyValue& value) {
    if (name != "Color" || !std::holds_alternative<engine::Color>(value)) return false;
    Color = std::get<engine::Color>(value);
    return true;
}

std::optional<PropertyValue> Graphic::GetProperty(std::string_view name) const {
    if (name == "Color") return PropertyValue(Color);
    return std::nullopt;
}

}  // namespace engine::ui
