#pragma once

#include <cstdint>
#include <map>

#include "util/RefCounted.h"
#include "util/SmallFunction.h"

namespace tasks {

namespace detail {
/// What a cancellation source and its tokens share.
class CancellationState final : public util::RefCounted {
public:
    bool cancelled = false;
    std::uint64_t lastId = 0;
    std::map<std::uint64_t, util::SmallFunction<void()>> registrations;
};
}  // namespace detail

/// A callable registered with a token. `Dispose` removes it if it has not run yet.
class CancellationTokenRegistration {
public:
    CancellationTokenRegistration() = default;
    void Dispose();

private:
    friend class CancellationToken;
    CancellationTokenRegistration(util::Ref<detail::CancellationState> state, std::uint64_t id)
        : _state(std::move(state)), _id(id) {}

    util::Ref<detail::CancellationState> _state;
    std::uint64_t _id = 0;
};

/// Tells whether cancellation was requested and runs registered callables when it is.
/// A default token (`None()`) can never be cancelled.
class CancellationToken {
public:
    using Callback = util::SmallFunction<void()>;

    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const noexcept { return _state && _state->cancelled; }
    bool CanBeCanceled() const noexcept { return static_cast<bool>(_state); }

    /// Raises `OperationCanceledException` when cancellation was requested.
    void ThrowIfCancellationRequested() const;

    /// Registers `callback` to run on cancellation; on a cancelled token it runs at once, on a
    /// token that can never be cancelled it never runs.
    CancellationTokenRegistration Register(Callback callback) const;

    friend bool operator==(const CancellationToken& a, const CancellationToken& b) noexcept {
        return a._state == b._state;
    }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(util::Ref<detail::CancellationState> state) : _state(std::move(state)) {}

    util::Ref<detail::CancellationState> _state;
};

/// Owns a cancellation: hands out tokens and cancels them all. Copies share the cancellation.
class CancellationTokenSource {
public:
    CancellationTokenSource();

    CancellationToken Token() const { return CancellationToken(_state); }
    bool IsCancellationRequested() const noexcept { return _state->cancelled; }

    /// Requests cancellation: runs every registration once, in registration order; one that an
    /// earlier callable disposed does not run. A failing callable does not stop the others; its
    /// error is raised afterwards (several errors as one `AggregateException`). A second call
    /// does nothing.
    void Cancel();

private:
    util::Ref<detail::CancellationState> _state;
};

}  // namespace tasks
