/*
 * Turns pointer events or a direct value into a clamped, optionally snapped stick output and moves
 * the background and handle to match. Both sources end in Deflect, which writes the output; the
 * pointer has priority while it owns the stick. The rest position must be noted before the
 * background first moves, so the entry points that move it prepare first.
 */
#include "engine/ui/FloatingJoystick.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "util/Errors.h"

namespace engine::ui {
namespace {
/// cos 67.5°: a snapped axis is ±1 when the stick points within 67.5° of it.
constexpr float SnapCosine = 0.38268343f;

float SnapAxis(float value, float length) {
    if (std::abs(value) <= SnapCosine * length) return 0.0f;
    return value > 0.0f ? 1.0f : -1.0f;
}
}  // namespace

RectTransform& FloatingJoystick::Require(RectTransform* part, const char* name) const {
    if (!part) {
        throw util::InvalidOperationException("the joystick on '" + GetTransform().Path() + "' has no " + name);
    }
    return *part;
}

// Runs its body once; a later call would take a moved background's position for the rest position.
void FloatingJoystick::Prepare() {
    if (_prepared) return;
    _restPosition = Require(Background, "background").AnchoredPosition;
    _prepared = true;
    if (Release == JoystickRelease::Hide) Hide();
}

void FloatingJoystick::ResetInput() {
    _output = Vector2(0.0f);
    _owner = -1;
    _direct.reset();
    if (Handle) Handle->AnchoredPosition = Vector2(0.0f);
}

void FloatingJoystick::Show() { Require(Background, "background").Owner().SetActive(true); }

void FloatingJoystick::Hide() { Require(Background, "background").Owner().SetActive(false); }

bool FloatingJoystick::IsShown() const { return Require(Background, "background").Owner().ActiveInHierarchy(); }

void FloatingJoystick::OnDisable() {
    // Before preparation no rest position is known, so only the input is reset and the background
    // is left alone.
    if (_prepared) ApplyRelease();
    else ResetInput();
}

void FloatingJoystick::OnPointerDown(const PointerEvent& event) {
    Prepare();
    if (_owner >= 0) return;  // another finger owns the stick
    RectTransform& background = Require(Background, "background");
    Require(Handle, "handle");
    _owner = event.PointerId;
    // The stick's centre is where the background is drawn, whatever its pivot: put that under the finger.
    const Vector2 finger = background.GetCanvas().ScreenToCanvas(event.Position);
    const Rect drawn = background.CanvasRect();
    // Shifts the pivot by its distance from the centre: for a width of 200 and a pivot x of 0, the
    // pivot lands 100 left of the finger.
    background.SetPivotPosition(finger + drawn.Size() * (background.Pivot - Vector2(0.5f)));
    Show();
    Follow(event.Position);
}

void FloatingJoystick::OnPointerMove(const PointerEvent& event) {
    if (event.PointerId == _owner) Follow(event.Position);
}

void FloatingJoystick::OnPointerUp(const PointerEvent& event) {
    if (event.PointerId != _owner) return;
    // Copied first because the release below clears the direct value, which then has to take over
    // again.
    const std::optional<Vector2> direct = _direct;
    ApplyRelease();
    if (direct) {
        _direct = direct;
        FollowDirectValue();
    }
}

void FloatingJoystick::SetDirectValue(const Vector2& value) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y)) {
        throw util::ArgumentException("a joystick's direct value must be finite", "value");
    }
    if (!IsActiveAndEnabled()) return;
    Prepare();
    // Only the first value has to place and show the stick; later ones just change the deflection.
    const bool starting = !_direct;
    // Clamped to the unit disc once the axes are applied, as a drag is.
    _direct = value;
    if (_owner >= 0) return;  // the pointer wins while held
    if (starting) {
        FollowDirectValue();
    } else {
        Deflect(*_direct);
    }
}

void FloatingJoystick::ClearDirectValue() {
    if (!_direct) return;
    _direct.reset();
    if (_owner < 0) ApplyRelease();
}

void FloatingJoystick::FollowDirectValue() {
    Require(Background, "background").AnchoredPosition = _restPosition;
    Require(Handle, "handle");
    Show();
    Deflect(*_direct);
}

void FloatingJoystick::ApplyRelease() {
    ResetInput();
    // The input is already reset by now, so a release still lets go of the pointer when the
    // background is missing or destroyed.
    if (!Background || Background->IsDestroyed() || Background->Owner().IsDestroyed()) return;
    if (Release == JoystickRelease::Hide) {
        Hide();
    } else {
        Background->AnchoredPosition = _restPosition;
    }
}

void FloatingJoystick::Follow(const Vector2& pixels) {
    RectTransform& background = Require(Background, "background");
    const Vector2 pointer = background.GetCanvas().ScreenToCanvas(pixels);
    // Dividing by the radius makes 1 mean full deflection: 50 units from the centre at radius 100
    // is 0.5.
    Deflect((pointer - background.CanvasRect().Center()) / Radius);
}

void FloatingJoystick::Deflect(Vector2 input) {
    // The negated test also refuses a radius that is not a number.
    if (!(Radius > 0.0f)) throw util::InvalidOperationException("the joystick on '" + GetTransform().Path() + "' needs a positive radius");
    if (Axes == JoystickAxes::HorizontalOnly) input.y = 0.0f;
    if (Axes == JoystickAxes::VerticalOnly) input.x = 0.0f;
    const float length = glm::length(input);
    // Keeps the direction while limiting the length: (3, 4) has length 5 and becomes (0.6, 0.8).
    if (length > 1.0f) input /= length;
    Require(Handle, "handle").AnchoredPosition = input * Radius;

    // The handle has already been placed, so it moves visibly inside the dead zone while the
    // output stays zero.
    if (length < DeadZone || length == 0.0f) {
        _output = Vector2(0.0f);
        return;
    }
    _output = input;
    // Both axes are tested against the unsnapped input, so neither affects the other. With both
    // snapped, (0.6, 0.8) gives (1, 1), which is longer than 1.
    if (Snap == JoystickSnap::Horizontal || Snap == JoystickSnap::Both) _output.x = SnapAxis(input.x, glm::length(input));
    if (Snap == JoystickSnap::Vertical || Snap == JoystickSnap::Both) _output.y = SnapAxis(input.y, glm::length(input));
}

void FloatingJoystick::Describe(FieldList<FloatingJoystick>& fields) {
    fields.Field("Background", &FloatingJoystick::Background)
        .Field("Handle", &FloatingJoystick::Handle)
        .Field("Radius", &FloatingJoystick::Radius)
        .Field("DeadZone", &FloatingJoystick::DeadZone)
        .Field("Axes", &FloatingJoystick::Axes)
        .Field("Snap", &FloatingJoystick::Snap)
        .Field("Release", &FloatingJoystick::Release);
}

}  // namespace engine::ui
