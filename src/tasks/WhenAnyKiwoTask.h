#pragma once

#include <cstdint>
#include <span>

#include "tasks/IKiwoTask.h"

namespace tasks {

/// Completes with the first outcome among its tasks: resolved with the first task that succeeded,
/// or rejected with the first error. Later outcomes are ignored. It completes only by itself.
class WhenAnyKiwoTask final : public KiwoTask<IKiwoTask<>> {
public:
    static IKiwoTask<IKiwoTask<>> Create(std::span<const IKiwoTask<>> tasks);

    void Resolve() override;
    void Reject(std::exception_ptr ex) override;
    void SetValue(IKiwoTask<> value) override;
    using KiwoTask<IKiwoTask<>>::Reject;

private:
    friend class detail::WaiterFailHandler<WhenAnyKiwoTask>;

    WhenAnyKiwoTask() = default;

    void HandleInnerTaskDone(const IKiwoTask<>& task);
    void HandleInnerTaskFailed(const std::exception_ptr& error);

    void OnFailed(const std::exception_ptr& error) { HandleInnerTaskFailed(error); }
    /// Once none of the tasks can complete any more, neither can this one.
    void OnAbandoned() noexcept {
        if (--_pendingCount == 0) ReleaseWaiters();
    }

    std::int32_t _pendingCount = 1;  ///< tasks subscribed to that can still complete, and the enumeration
};

}  // namespace tasks
