/*
 * Fills the tables that turn names in scene files into UI types and enumeration values. The
 * enumeration names are set first, one table per enumeration type, and then the component types go
 * into the global registry. The strings are what scene files contain, so changing one breaks the
 * files that use it, while a new enumerator or component needs its own entry here.
 */
#include "engine/ui/UiComponents.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputBlocker.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeAreaFitter.h"
#include "engine/ui/Text.h"

namespace engine::ui {
void RegisterUiComponents() {
    EnumNames<CanvasScaleMode>::Set({{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
                                     {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}});
    // The order of this table is free, but that of the enumerators is not: Text::AlignmentPoint
    // computes with their numeric values. BottomLeft is 6, so x is 6 % 3 * 0.5 = 0 and y is 1 - 6
    // / 3 * 0.5 = 0.
    EnumNames<TextAlignment>::Set({{"TopLeft", TextAlignment::TopLeft},
                                   {"Top", TextAlignment::Top},
                                   {"TopRight", TextAlignment::TopRight},
                                   {"Left", TextAlignment::Left},
                                   {"Center", TextAlignment::Center},
                                   {"Right", TextAlignment::Right},
                                   {"BottomLeft", TextAlignment::BottomLeft},
                                   {"Bottom", TextAlignment::Bottom},
                                   {"BottomRight", TextAlignment::BottomRight}});
    EnumNames<JoystickSnap>::Set({{"None", JoystickSnap::None},
                                  {"Horizontal", JoystickSnap::Horizontal},
                                  {"Vertical", JoystickSnap::Vertical},
                                  {"Both", JoystickSnap::Both}});
    // "Both" also names a JoystickSnap value; the two do not clash because each enumeration type
    // has its own table.
    EnumNames<JoystickAxes>::Set({{"Both", JoystickAxes::Both},
                                  {"HorizontalOnly", JoystickAxes::HorizontalOnly},
                                  {"VerticalOnly", JoystickAxes::VerticalOnly}});
    EnumNames<JoystickRelease>::Set({{"Hide", JoystickRelease::Hide}, {"ReturnToRest", JoystickRelease::ReturnToRest}});

    ComponentRegistry& registry = ComponentRegistry::Global();
    // RegisterOnce rather than a plain registration lets this function run repeatedly.
    registry.RegisterOnce<Canvas>("Canvas");
    registry.RegisterOnce<RectTransform>("RectTransform");
    registry.RegisterOnce<CanvasGroup>("CanvasGroup");
    registry.RegisterOnce<Image>("Image");
    registry.RegisterOnce<Text>("Text");
    registry.RegisterOnce<InputBlocker>("InputBlocker");
    registry.RegisterOnce<Button>("Button");
    registry.RegisterOnce<FloatingJoystick>("FloatingJoystick");
    registry.RegisterOnce<SafeAreaFitter>("SafeAreaFitter");
}

}  // namespace engine::ui
