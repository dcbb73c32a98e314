#include "engine/core/MainThread.h"

namespace engine {

namespace {
struct Defaults {
    RealClock clock;
    WorkQueue queue;
};

Defaults& GetDefaults() {
    static Defaults defaults;
    return defaults;
}

Clock* g_clock = nullptr;
WorkQueue* g_queue = nullptr;
}  // namespace

Clock& MainThread::CurrentClock() noexcept { return g_clock ? *g_clock : GetDefaults().clock; }

WorkQueue& MainThread::CurrentQueue() noexcept { return g_queue ? *g_queue : GetDefaults().queue; }

MainThread::Scope::Scope(Clock& clock, WorkQueue& queue) noexcept
    : _previousClock(g_clock), _previousQueue(g_queue) {
    g_clock = &clock;
    g_queue = &queue;
}

MainThread::Scope::~Scope() {
    g_clock = _previousClock;
    g_queue = _previousQueue;
}

}  // namespace engine
