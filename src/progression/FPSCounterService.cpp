/*
 * Counts its Update calls against the engine's monotonic clock and publishes the total when an
 * interval has run out. The immediate-mode label shows that published total, so the number stays
 * still between intervals.
 */
#include "progression/FPSCounterService.h"

#include <chrono>
#include <string>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Screen.h"

namespace progression {

engine::Duration FPSCounterService::Now() {
    engine::Engine* engine = engine::Engine::Current();
    // Without an engine the time is zero, so no interval can elapse.
    return engine ? engine->Frames().CurrentClock().Monotonic() : engine::Duration{0};
}

void FPSCounterService::Awake() {
    GetWorld().DontDestroyOnLoad(Owner());
    ShowFPS = engine::ApplicationInfo::IsDevelopmentBuild();
    calculatedFPS = 0;
    fpsCount = 0;
    _intervalStart = Now();
}

void FPSCounterService::Update() {
    ++fpsCount;
    const engine::Duration now = Now();
    if (now - _intervalStart >= std::chrono::duration_cast<engine::Duration>(std::chrono::duration<float>(deltaTime))) {
        calculatedFPS = fpsCount;
        fpsCount = 0;
        // The next interval starts at this frame's time, not at the old start plus one second, so
        // a three-second stall publishes one count rather than several.
        _intervalStart = now;
    }
}

void FPSCounterService::OnImmediateGui(engine::ImmediateGui& gui) {
    if (!ShowFPS) return;
    const float top = static_cast<float>(engine::ui::Screen::Current().Height());
    gui.DrawLabel({0.0f, top}, "FPS:" + std::to_string(calculatedFPS), styleColour, styleFontSize);
}

}  // namespace progression
