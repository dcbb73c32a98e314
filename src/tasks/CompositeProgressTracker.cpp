/*
 * Averages the progress of several sources by listening to their change events and recomputing the
 * whole mean on a change, publishing it when it moves beyond a small tolerance.
 */
#include "tasks/CompositeProgressTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/Errors.h"

namespace tasks {

namespace {
// The absolute floor makes two zeros equal, since 0 < 0 would fail. Near 0.5 the tolerance is
// about 0.0000005.
bool Approximately(float a, float b) {
    return std::fabs(b - a) <
           std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::denorm_min() * 8);
}
}  // namespace

CompositeProgressTracker::CompositeProgressTracker(std::vector<Source> trackersCollection)
    : _trackersCollection(std::move(trackersCollection)) {
    Attach();
}

CompositeProgressTracker::CompositeProgressTracker(std::vector<Source> trackersCollection,
                                                   util::Event<float>::Handler onProgressChanged)
    : _trackersCollection(std::move(trackersCollection)) {
    _onProgressChanged.Subscribe(std::move(onProgressChanged));
    Attach();
}

CompositeProgressTracker::~CompositeProgressTracker() {
    for (std::size_t i = 0; i < _subscriptions.size(); ++i) {
        _trackersCollection[i]->OnProgressChanged().Unsubscribe(_subscriptions[i]);
    }
}

void CompositeProgressTracker::Attach() {
    // Checked before subscribing: a throwing constructor skips the destructor, and handlers left
    // behind would hold a dead `this`.
    for (const Source& source : _trackersCollection) {
        if (!source) throw util::ArgumentNullException("trackersCollection");
    }
    for (const Source& source : _trackersCollection) {
        ++_count;
        _subscriptions.push_back(source->OnProgressChanged().Subscribe([this](float) { UpdateProgress(); }));
    }
    UpdateProgress();
}

void CompositeProgressTracker::UpdateProgress() {
    float sum = 0.0f;
    for (const Source& source : _trackersCollection) sum += source->Progress();
    // Sources at 0, 0.5 and 1 give 1.5 / 3 = 0.5.
    const float progress = _count <= 0 ? 1.0f : std::clamp(sum / static_cast<float>(_count), 0.0f, 1.0f);
    if (Approximately(progress, _progress)) return;
    // Stored before the event so that handlers reading `Progress()` see the new value.
    _progress = progress;
    _onProgressChanged.Invoke(progress);
}

}  // namespace tasks
