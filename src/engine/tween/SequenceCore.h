#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/TweenCore.h"

namespace engine::tween::detail {

/// A timeline of tweens and callbacks played as one tween. Children start at their place on the
/// timeline and read their start values then; each loop rewinds them (last first) and plays again.
/// A sequence's own time runs linearly: its ease does not apply.
class SequenceCore final : public TweenCore {
public:
    SequenceCore() : TweenCore(0.0f, Ease::Linear) {}

    /// Places `tween` after everything appended so far.
    void Append(const std::shared_ptr<TweenCore>& tween);
    /// Places `tween` at the start of the one appended last.
    void Join(const std::shared_ptr<TweenCore>& tween);
    /// Places a callback after everything appended so far.
    void AppendCallback(std::function<void()> callback);
    /// Leaves `seconds` of nothing after everything appended so far.
    void AppendInterval(double seconds);

    bool CanLoop(LoopType type) const override { return type == LoopType::Restart; }

private:
    struct Item {
        double at = 0.0;
        std::shared_ptr<TweenCore> tween;
        std::function<void()> callback;
        bool fired = false;  ///< the callback ran in this loop
    };

    void Place(const std::shared_ptr<TweenCore>& tween, double at);
    void CheckOpen() const;
    void Render(double seconds, int loop) override;
    void ShowStart() override;
    void OnKilled() override;
    void RewindChildren();

    std::vector<Item> _items;
    double _lastStart = 0.0;
    double _end = 0.0;
    int _renderedLoop = -1;
};

}  // namespace engine::tween::detail
