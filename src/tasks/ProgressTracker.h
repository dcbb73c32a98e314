#pragma once

#include "util/Event.h"

namespace tasks {

/// Something whose progress can be read and watched.
template <class T>
class IProgressSource {
public:
    virtual ~IProgressSource() = default;
    virtual T Progress() const = 0;
    /// Raised with the new progress.
    virtual util::Event<T>& OnProgressChanged() = 0;
};

/// A progress source that is told its progress.
template <class T>
class IProgressTracker : public IProgressSource<T> {
public:
    virtual void ReportProgress(T value) = 0;
};

/// A progress value with its change event.
template <class T>
class ProgressTracker final : public IProgressTracker<T> {
public:
    ProgressTracker() = default;
    explicit ProgressTracker(T startValue) : _progress(startValue) {}
    ProgressTracker(T startValue, typename util::Event<T>::Handler handler) : _progress(startValue) {
        _onProgressChanged.Subscribe(std::move(handler));
    }

    T Progress() const override { return _progress; }
    util::Event<T>& OnProgressChanged() override { return _onProgressChanged; }

    /// Stores the value and raises the change event with it.
    void ReportProgress(T value) override {
        _progress = value;
        _onProgressChanged.Invoke(value);
    }

private:
    T _progress{};
    util::Event<T> _onProgressChanged;
};

}  // namespace tasks
