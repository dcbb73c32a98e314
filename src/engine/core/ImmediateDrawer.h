#pragma once

#include "engine/core/ImmediateGui.h"

namespace engine {

/// Something a component draws directly on top of each frame (a frame-rate label, debug boxes).
/// A component type that also derives from this interface is called in the engine's drawing
/// step, once per frame while it is active and enabled, in the order the components woke up; the
/// engine hands it the frame's cleared `ImmediateGui`. Components that do not implement it cost
/// nothing in that step.
class ImmediateDrawer {
public:
    virtual ~ImmediateDrawer() = default;

    /// Adds this frame's labels and boxes to `gui`.
    virtual void OnImmediateGui(ImmediateGui& gui) = 0;
};

}  // namespace engine
