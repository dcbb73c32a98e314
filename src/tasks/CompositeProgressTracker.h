#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tasks/ProgressTracker.h"

namespace tasks {

/// The average progress of several sources, clamped to [0, 1]; 1 when there are none. Raises its
/// change event only when the average really changes.
class CompositeProgressTracker final : public IProgressSource<float> {
public:
    using Source = std::shared_ptr<IProgressSource<float>>;

    explicit CompositeProgressTracker(std::vector<Source> trackersCollection);
    /// Subscribes `onProgressChanged` first, so it may already fire during construction.
    CompositeProgressTracker(std::vector<Source> trackersCollection, util::Event<float>::Handler onProgressChanged);
    ~CompositeProgressTracker() override;

    CompositeProgressTracker(const CompositeProgressTracker&) = delete;
    CompositeProgressTracker& operator=(const CompositeProgressTracker&) = delete;

    float Progress() const override { return _progress; }
    util::Event<float>& OnProgressChanged() override { return _onProgressChanged; }

private:
    void Attach();
    void UpdateProgress();

    std::vector<Source> _trackersCollection;
    std::vector<util::Event<float>::SubscriptionId> _subscriptions;
    std::int32_t _count = 0;
    float _progress = 0.0f;
    util::Event<float> _onProgressChanged;
};

}  // namespace tasks
