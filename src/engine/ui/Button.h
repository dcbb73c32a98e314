#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/ui/PointerHandler.h"
#include "util/Event.h"

namespace engine::ui {

/// A pressable widget: a pointer that goes down and up on it clicks it, which calls the click
/// listeners. It needs a raycast-target graphic on its object or a child to be hit.
class Button : public Component, public PointerHandler {
public:
    /// Whether the button reacts to clicks (groups above can also turn it off).
    bool Interactable = true;

    /// Interactable itself and under no group that forbids interaction.
    bool IsInteractable() const;

    /// Called on every click.
    util::Event<>& OnClick() noexcept { return _onClick; }
    /// Removes every click listener.
    void RemoveAllListeners() { _onClick = {}; }
    /// Clicks the button as a pointer would (nothing happens when it is not interactable). A scene
    /// load a listener asks for happens once every listener has returned.
    void Press();

    /// Whether a pointer is down on the button now.
    bool IsPressed() const noexcept { return _pressedBy >= 0; }

    /// Notes the pointer pressing the button.
    void OnPointerDown(const PointerEvent& event) override;
    /// Ends the press of that pointer.
    void OnPointerUp(const PointerEvent& event) override;
    /// Clicks the button (see `Press`).
    void OnPointerClick(const PointerEvent& event) override;
    /// Forgets a press in progress.
    void OnDisable() override { _pressedBy = -1; }

    /// Scene-file fields.
    static void Describe(FieldList<Button>& fields);

private:
    util::Event<> _onClick;
    int _pressedBy = -1;
};

}  // namespace engine::ui
