/*
 * Forwards each building call to the shared SequenceCore, which does the checks and keeps the
 * timeline, and returns the handle for chaining.
 */
#include "engine/tween/Sequence.h"

#include "engine/tween/SequenceCore.h"
#include "util/Errors.h"

namespace engine::tween {

Sequence::Sequence(std::shared_ptr<detail::SequenceCore> core) : Tween(std::move(core)) {}

detail::SequenceCore& Sequence::Timeline() const {
    if (!Core()) throw util::InvalidOperationException("This sequence handle refers to no sequence");
    // The cast holds because the constructor that takes a core accepts only a SequenceCore.
    return static_cast<detail::SequenceCore&>(*Core());
}

// An empty tween handle passes a null core, which Place rejects.
Sequence& Sequence::Append(const Tween& tween) {
    Timeline().Append(tween.Core());
    return *this;
}

Sequence& Sequence::Join(const Tween& tween) {
    Timeline().Join(tween.Core());
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    Timeline().AppendCallback(std::move(callback));
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    Timeline().AppendInterval(seconds);
    return *this;
}

}  // namespace engine::tween
