#pragma once

#include <coroutine>
#include <type_traits>

#include "engine/core/MainThread.h"
#include "util/RefCounted.h"

namespace engine {

/// `co_await engine::NextFrame{}` suspends a flow and resumes it from the main-thread work queue
/// on the next drain. Flows whose state is reference-counted stay alive while queued.
struct NextFrame {
    bool await_ready() const noexcept { return false; }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> flow) const {
        if constexpr (std::is_base_of_v<util::RefCounted, Promise>) {
            MainThread::Post([state = util::Ref<Promise>(&flow.promise())] {
                std::coroutine_handle<Promise>::from_promise(*state).resume();
            });
        } else {
            MainThread::Post([flow] { flow.resume(); });
        }
    }

    void await_resume() const noexcept {}
};

}  // namespace engine
