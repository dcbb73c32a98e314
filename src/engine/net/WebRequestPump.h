#pragma once

#include "engine/core/Engine.h"
#include "engine/net/WebRequestSystem.h"

namespace engine {

/// The web requests of an engine's frame loop: a system of its own, the current one while the
/// pump lives, polled in the engine's poll hook every frame (right after input). Whoever runs
/// an engine that sends web requests (the program, a test) keeps one beside it and ends it
/// before the engine.
class WebRequestPump {
public:
    explicit WebRequestPump(Engine& engine);
    /// Leaves the poll hook; the requests still in flight end as `WebRequestSystem` describes.
    ~WebRequestPump();
    WebRequestPump(const WebRequestPump&) = delete;
    WebRequestPump& operator=(const WebRequestPump&) = delete;

    /// The pump's system.
    WebRequestSystem& System() noexcept { return _system; }

private:
    Engine& _engine;
    WebRequestSystem _system;
    WebRequestSystem::Scope _scope{_system};
    FrameHook::Id _hook;
};

}  // namespace engine
