/*
 * Picks the clock, queue and game time of the installed loop, or else those of one shared default
 * pair. A loop without game time still answers from its own clock, not the default one.
 */
#include "engine/core/MainThread.h"

namespace engine {

namespace {
struct Defaults {
    RealClock clock;
    WorkQueue queue;
};

Defaults& GetDefaults() {
    // Built on first use, then kept until the program exits.
    static Defaults defaults;
    return defaults;
}
}  // namespace

Clock& MainThread::CurrentClock() noexcept {
    const Loop* loop = util::Ambient<Loop>::Installed();
    return loop ? loop->clock : GetDefaults().clock;
}

WorkQueue& MainThread::CurrentQueue() noexcept {
    const Loop* loop = util::Ambient<Loop>::Installed();
    return loop ? loop->queue : GetDefaults().queue;
}

Duration MainThread::CurrentGameTime() noexcept {
    const Loop* loop = util::Ambient<Loop>::Installed();
    if (loop && loop->gameTime) return loop->gameTime->Elapsed();
    return (loop ? loop->clock : GetDefaults().clock).Monotonic();
}

}  // namespace engine
