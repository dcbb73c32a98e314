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
    _state->cancelled = true;
    auto registrations = std::move(_state->registrations);
    _state->registrations.clear();
    std::vector<std::exception_ptr> errors;
    for (auto& [id, callback] : registrations) {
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
