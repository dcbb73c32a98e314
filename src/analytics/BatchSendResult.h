#pragma once

#include <exception>
#include <utility>
#include <vector>

#include "analytics/IAnalyticsEvent.h"

namespace analytics {

/// The outcome of a batch send: the events that were not confirmed, in the order they were
/// given, and the failure that stopped the batch.
class BatchSendResult {
public:
    /// A result with `failedEvents` and `exception` (null when nothing failed).
    BatchSendResult(std::vector<AnalyticsEventPtr> failedEvents, std::exception_ptr exception)
        : _failedEvents(std::move(failedEvents)), _exception(std::move(exception)) {}

    /// The events that were not confirmed, in input order; empty when all were.
    const std::vector<AnalyticsEventPtr>& FailedEvents() const noexcept { return _failedEvents; }
    /// The failure that stopped the batch; null when there was none.
    const std::exception_ptr& Exception() const noexcept { return _exception; }
    /// Whether every event was confirmed and nothing failed.
    bool IsSuccess() const noexcept { return _failedEvents.empty() && !_exception; }

private:
    std::vector<AnalyticsEventPtr> _failedEvents;
    std::exception_ptr _exception;
};

}  // namespace analytics
