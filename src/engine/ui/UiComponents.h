#pragma once

namespace engine::ui {

/// Registers the UI component types and enumeration names with the global registry, so scene
/// files can name them: Canvas, RectTransform, CanvasGroup, Image, Text, InputBlocker, Button,
/// FloatingJoystick, SafeAreaFitter. Calling it again does nothing.
void RegisterUiComponents();

}  // namespace engine::ui
