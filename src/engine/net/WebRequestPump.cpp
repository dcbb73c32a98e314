/*
 * Polls a web request system from the engine's hook, leaving the hook before that system is
 * destroyed.
 */
#include "engine/net/WebRequestPump.h"

namespace engine {

WebRequestPump::WebRequestPump(Engine& engine)
    : _engine(engine), _hook(engine.PollHook().Add([this] { _system.Poll(); })) {}

WebRequestPump::~WebRequestPump() { _engine.PollHook().Remove(_hook); }

}  // namespace engine
