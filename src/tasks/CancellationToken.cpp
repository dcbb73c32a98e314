#include "tasks/CancellationToken.h"

#include <exception>
#include <vector>

#include "tasks/TaskErrors.h"
#include "util/Errors.h"

namespace tasks {

void CancellationTokenRegistration::Dispose() {
    if (_state) {
        _state->registrations.erase(_id);
        _state.Reset();
    }
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) throw OperationCanceledException();
}

CancellationTokenRegistration CancellationToken::Register(Callback callback) const {
    if (!callback) throw util::ArgumentNullException("callback");
    if (!_state) return {};
    if (_state->cancelled) {
        callback();
        return {};
    }
    const std::uint64_t id = ++_state->lastId;
    _state->registrations.emplace(id, std::move(callback));
    return CancellationTokenRegistration(_state, id);
}

CancellationTokenSource::CancellationTokenSource() : _state(util::MakeRef<detail::CancellationState>()) {}

void CancellationTokenSource::Cancel() {
    if (_state->cancelled) return;
    // The registrations are taken one at a time from the shared state, so one that an earlier
    // callable disposed is gone before its turn. Nothing joins them meanwhile: registering on a
    // cancelled token runs at once. The state is held here, since a callable may destroy this source.
    const util::Ref<detail::CancellationState> state = _state;
    state->cancelled = true;
    std::vector<std::exception_ptr> errors;
    while (!state->registrations.empty()) {
        const auto next = state->registrations.begin();
        util::SmallFunction<void()> callback = std::move(next->second);
        state->registrations.erase(next);
        try {
            callback();
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    }
    if (errors.size() == 1) std::rethrow_exception(errors.front());
    if (!errors.empty()) throw util::AggregateException(std::move(errors));
}

}  // namespace tasks
