#pragma once

namespace engine {

/// Work the engine does over several frames (an asynchronous resource load, for one): a done
/// flag and a progress value in [0, 1].
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool IsDone() const = 0;
    virtual float Progress() const = 0;
};

}  // namespace engine
