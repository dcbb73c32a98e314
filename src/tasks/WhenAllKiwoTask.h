#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "tasks/CancellationStrategy.h"
#include "tasks/IKiwoTask.h"

namespace tasks {

/// Resolves when every task resolved; once all have completed with failures among them, rejects
/// as its `CancellationStrategy` says. It completes only by itself: `Resolve` always fails.
class WhenAllKiwoTask final : public KiwoTask<> {
public:
    static IKiwoTask<> Create(std::span<const IKiwoTask<>> tasksCollection, CancellationStrategy strategy);

    void Resolve() override;

private:
    friend class detail::WaiterFailHandler<WhenAllKiwoTask>;

    explicit WhenAllKiwoTask(CancellationStrategy strategy) : _strategy(strategy) {}

    void OnFailed(const std::exception_ptr& error) { CompleteWithError(error); }
    /// One of the tasks can never complete, so neither can this one.
    void OnAbandoned() noexcept { ReleaseWaiters(); }

    void CompleteSuccess();
    void CompleteWithError(const std::exception_ptr& error);
    void CheckCompletion();
    bool CanUseTaskCanceledException() const;

    std::vector<std::exception_ptr> _error;  ///< the newest error first after the second failure
    bool _allFailed = true;
    std::int32_t _waitingCount = 1;  ///< includes one for the enumeration itself
    const CancellationStrategy _strategy;
};

}  // namespace tasks
