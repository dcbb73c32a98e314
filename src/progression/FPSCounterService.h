#pragma once

#include <cstdint>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/ImmediateDrawer.h"
#include "engine/core/Math.h"

namespace progression {

/// Counts the frames drawn in every second of real time (not slowed or stopped by the game's
/// time scale or a pause) for the whole run, and in development builds shows the count as
/// "FPS:<n>" at the top left of the screen through the engine's immediate-mode GUI. Lives on its
/// own object, kept across scene loads.
class FPSCounterService : public engine::Component, public engine::ImmediateDrawer {
public:
    /// Whether the label is drawn; the development-build flag at creation.
    bool ShowFPS = false;

    /// The frames of the last complete interval; 0 during the first.
    std::int32_t FPS() const noexcept { return calculatedFPS; }

    /// Keeps its object across scene loads, takes `ShowFPS` from the development-build flag and
    /// starts the first interval now.
    void Awake() override;
    /// Counts the frame; when an interval of real time has passed, publishes the count and starts
    /// the next interval.
    void Update() override;
    /// Draws the label when `ShowFPS`.
    void OnImmediateGui(engine::ImmediateGui& gui) override;

private:
    /// The engine clock's monotonic time: real time on a real clock, the simulated clock's time
    /// (which frames and tests move) otherwise.
    static engine::Duration Now();

    /// Length of one measuring interval, in seconds of real time.
    float deltaTime = 1.0f;
    /// Line height of the label, in pixels.
    float styleFontSize = 60.0f;
    /// Colour of the label.
    engine::Color styleColour{1.0f, 1.0f, 1.0f, 1.0f};
    /// Frames counted in the current interval.
    std::int32_t fpsCount = 0;
    /// Frames counted in the last complete interval.
    std::int32_t calculatedFPS = 0;
    /// When the current interval began.
    engine::Duration _intervalStart{0};
};

}  // namespace progression
