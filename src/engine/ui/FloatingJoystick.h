#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerHandler.h"

namespace engine::ui {

class RectTransform;

/// Which axes of a joystick snap to −1, 0 or 1 instead of giving analogue values. A snapped axis
/// is ±1 when the stick points within 67.5° of it, so snapping both gives eight directions.
enum class JoystickSnap { None, Horizontal, Vertical, Both };

/// Which axes a joystick reports; the other one stays 0.
enum class JoystickAxes { Both, HorizontalOnly, VerticalOnly };

/// What a joystick does when its pointer goes up.
enum class JoystickRelease { Hide, ReturnToRest };

/// An on-screen stick that appears where a finger goes down in its zone (its own rectangle,
/// which needs a raycast-target graphic, such as a transparent image, to catch the pointer).
/// The background jumps so that its centre (where it is drawn, whatever its pivot) lies under
/// the finger; the handle, a child of the background, follows the finger up to `Radius` from
/// that centre. One pointer owns the stick from down to up; other
/// pointers are ignored meanwhile. Outputs are in −1..1; below the dead zone they are 0.
///
/// Keys (or any other source) steer the stick through a direct value instead of a pointer: it
/// goes through the same dead zone, axes and snapping as a drag and shows the stick at its rest
/// position with the handle deflected. A pointer that takes the stick wins while it is held; when
/// it goes up a direct value still set takes over again.
class FloatingJoystick : public Component, public PointerHandler {
public:
    /// The stick's base, moved under the finger (shown and hidden with the stick).
    RectTransform* Background = nullptr;
    /// The knob, a child of the background centred on it.
    RectTransform* Handle = nullptr;
    /// How far the handle travels from the centre, in canvas units: full deflection.
    float Radius = 100.0f;
    /// Deflections below this fraction of the radius give no output.
    float DeadZone = 0.1f;
    /// Which axes the stick reports.
    JoystickAxes Axes = JoystickAxes::Both;
    /// Which axes snap to −1, 0 or 1.
    JoystickSnap Snap = JoystickSnap::None;
    /// On release: hide the stick, or move it back to where it rests.
    JoystickRelease Release = JoystickRelease::Hide;

    /// The horizontal output, −1 (left) to 1 (right).
    float Horizontal() const noexcept { return _output.x; }
    /// The vertical output, −1 (down) to 1 (up).
    float Vertical() const noexcept { return _output.y; }
    /// Both outputs.
    Vector2 Direction() const noexcept { return _output; }
    /// Whether a pointer owns the stick now.
    bool IsHeld() const noexcept { return _owner >= 0; }
    /// The pointer that owns the stick, −1 for none.
    int OwnerPointer() const noexcept { return _owner; }

    /// Whether a direct value is set (it steers the stick unless a pointer holds it).
    bool HasDirectValue() const noexcept { return _direct.has_value(); }
    /// Steers the stick by `value` (in radii from the centre) as if the handle were pushed that
    /// far: the same axes, clamping to the unit disc, dead zone and snapping as a drag, the stick
    /// shown at its rest position with the handle deflected. While a pointer holds the stick the
    /// value is kept for when it lets go. Ignored while the stick is not active and enabled.
    void SetDirectValue(const Vector2& value);
    /// Forgets the direct value; unless a pointer holds the stick, it is released as when a
    /// pointer goes up (hidden or back at rest, the outputs zero).
    void ClearDirectValue();

    /// Zeroes the outputs, centres the handle and lets go of the pointer and of a direct value
    /// (the stick stays where it is).
    void ResetInput();
    /// Shows the background (and with it the handle).
    void Show();
    /// Hides the background.
    void Hide();
    /// Whether the background is shown.
    bool IsShown() const;

    /// Remembers the rest position; a stick that hides on release starts hidden.
    void Start() override { Prepare(); }
    /// Lets go when the stick is turned off.
    void OnDisable() override;

    /// Takes the pointer when free and moves the stick under it.
    void OnPointerDown(const PointerEvent& event) override;
    /// Follows the owning pointer.
    void OnPointerMove(const PointerEvent& event) override;
    /// Releases the stick when the owning pointer goes up.
    void OnPointerUp(const PointerEvent& event) override;

    /// Scene-file fields.
    static void Describe(FieldList<FloatingJoystick>& fields);

private:
    /// Recomputes the outputs and the handle for the pointer at `pixels`.
    void Follow(const Vector2& pixels);
    /// Recomputes the outputs and the handle for a deflection of `input` radii from the centre.
    void Deflect(Vector2 input);
    /// Puts the stick at rest, shown, and deflects it by the direct value.
    void FollowDirectValue();
    void ApplyRelease();
    /// Once, before first use: notes the rest position and hides a stick that hides on release.
    void Prepare();
    RectTransform& Require(RectTransform* part, const char* name) const;

    Vector2 _output{0.0f};
    std::optional<Vector2> _direct;
    Vector2 _restPosition{0.0f};
    int _owner = -1;
    bool _prepared = false;
};

}  // namespace engine::ui
