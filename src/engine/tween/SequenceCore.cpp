/*
 * Builds a timeline and plays it by seeking its children. While the sequence is open, each added
 * item takes a fixed time and the running end becomes the loop length; once playing starts, the
 * items stay fixed. Render then walks them in insertion order, firing callbacks and handing each
 * child its local time, and a change of loop rewinds the children first.
 */
#include "engine/tween/SequenceCore.h"

#include <algorithm>
#include <cmath>

#include "util/Errors.h"

namespace engine::tween::detail {

void SequenceCore::CheckOpen() const {
    // The position is tested too because Seek advances it during the delay, before the sequence
    // counts as started.
    if (Started() || Position() > 0.0 || GetState() != State::Running) {
        throw util::InvalidOperationException("A sequence cannot change once it has started playing");
    }
}

void SequenceCore::Place(const std::shared_ptr<TweenCore>& tween, double at) {
    CheckOpen();
    if (!tween) throw util::ArgumentNullException("tween");
    if (tween.get() == this) throw util::ArgumentException("A sequence cannot contain itself", "tween");
    if (tween->Parent) throw util::ArgumentException("The tween already belongs to a sequence", "tween");
    if (tween->Started() || tween->Position() > 0.0 || tween->GetState() != State::Running) {
        throw util::ArgumentException("Only a tween that has not started playing can join a sequence", "tween");
    }
    // An endless tween has an infinite FullDuration, which would leave no finite end to append
    // after.
    if (tween->Loops < 0) throw util::ArgumentException("A tween that loops endlessly cannot join a sequence", "tween");
    tween->Parent = this;
    _items.push_back({at, tween, {}, false});
    _lastStart = at;
    // A joined tween may be shorter than what is there: joining 1 second to a 2 second tween keeps
    // the end at 2. FullDuration includes the child's delay and loops.
    _end = std::max(_end, at + tween->FullDuration());
    LoopSeconds = static_cast<float>(_end);
}

void SequenceCore::Append(const std::shared_ptr<TweenCore>& tween) { Place(tween, _end); }

// Callbacks and intervals leave _lastStart alone, so a join after them still lines up with the
// last placed tween.
void SequenceCore::Join(const std::shared_ptr<TweenCore>& tween) { Place(tween, _lastStart); }

void SequenceCore::AppendCallback(std::function<void()> callback) {
    CheckOpen();
    if (!callback) throw util::ArgumentNullException("callback");
    _items.push_back({_end, nullptr, std::move(callback), false});
}

void SequenceCore::AppendInterval(double seconds) {
    CheckOpen();
    // The negated comparison also rejects NaN.
    if (!(seconds >= 0.0) || std::isinf(seconds)) {
        throw util::ArgumentException("An interval must be a finite number of seconds, not negative", "seconds");
    }
    _end += seconds;
    LoopSeconds = static_cast<float>(_end);
}

void SequenceCore::RewindChildren() {
    // Going backwards lets tweens that share a target undo their changes in reverse, so the
    // earliest start value is the one left.
    for (auto item = _items.rbegin(); item != _items.rend(); ++item) {
        item->fired = false;
        if (item->tween) item->tween->Rewind();
    }
}

void SequenceCore::Render(double seconds, int loop) {
    if (loop != _renderedLoop) {
        if (_renderedLoop >= 0) RewindChildren();
        _renderedLoop = loop;
    }
    // Index loop: a callback may not add items (the sequence is closed), but it may kill us.
    for (std::size_t i = 0; i < _items.size() && GetState() == State::Running; ++i) {
        Item& item = _items[i];
        if (item.callback) {
            if (!item.fired && item.at <= seconds + EndTolerance) {
                // Marked before the call, so rendering again from inside the callback cannot fire
                // it twice.
                item.fired = true;
                item.callback();
            }
            continue;
        }
        const double local = seconds - item.at;
        if (local < -EndTolerance || item.tween->GetState() != State::Running) continue;
        // Clamping lets a frame that jumps past a child still finish it. For a 1 second child
        // placed at 2, time 3.4 seeks to 1.0; it is then completed and skipped until a rewind.
        item.tween->Seek(std::clamp(local, 0.0, item.tween->FullDuration()));
    }
}

void SequenceCore::ShowStart() {
    RewindChildren();
    // The children are already rewound, so the next Render must not do it again.
    _renderedLoop = -1;
}

void SequenceCore::OnKilled() {
    for (const Item& item : _items) {
        if (item.tween) item.tween->Kill();
    }
}

}  // namespace engine::tween::detail
