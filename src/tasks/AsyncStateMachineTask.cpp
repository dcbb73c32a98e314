#include "tasks/AsyncStateMachineTask.h"

#include "engine/core/ConsoleLog.h"

namespace tasks {

void FireAndForget::promise_type::unhandled_exception() const noexcept {
    try {
        engine::ConsoleLog::Exception(std::current_exception(), "Unhandled error in a fire-and-forget flow");
    } catch (...) {
        // A failing log subscriber must not take the flow's caller down with it.
    }
}

}  // namespace tasks
