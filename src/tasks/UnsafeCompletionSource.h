#pragma once

#include <exception>
#include <optional>
#include <utility>

#include "tasks/KiwoTaskCompletionSource.h"

namespace tasks {

namespace detail {
[[noreturn]] void ThrowUnsafeSourceNotInitialized();
}

/// A completion source as a plain value: a default-constructed handle holds no task and every
/// operation on it raises "UnsafeCompletionSource is not initialized. You should call
/// UnsafeCompletionSource.Create to construct it". `Create` makes one with a new pending task;
/// copies share the task.
template <class T = void>
class UnsafeCompletionSource {
public:
    UnsafeCompletionSource() = default;

    static UnsafeCompletionSource Create() { return UnsafeCompletionSource(KiwoTaskCompletionSource<T>()); }

    auto Task() const
        requires std::is_void_v<T>
    {
        return Source().Task();
    }
    auto ResultTask() const
        requires(!std::is_void_v<T>)
    {
        return Source().ResultTask();
    }

    void Resolve() const
        requires std::is_void_v<T>
    {
        Source().Resolve();
    }
    template <class U = T>
        requires(!std::is_void_v<U>)
    void SetValue(U value) const {
        Source().SetValue(std::move(value));
    }

    void SetError(std::exception_ptr ex) const { Source().SetError(std::move(ex)); }
    void SetError() const { Source().SetError(); }
    void CancelTask() const { Source().CancelTask(); }

private:
    explicit UnsafeCompletionSource(KiwoTaskCompletionSource<T> source) : _source(std::move(source)) {}

    const KiwoTaskCompletionSource<T>& Source() const {
        CheckNonDefault();
        return *_source;
    }

    void CheckNonDefault() const {
        if (!_source) detail::ThrowUnsafeSourceNotInitialized();
    }

    std::optional<KiwoTaskCompletionSource<T>> _source;
};

}  // namespace tasks
