#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace tasks {

/// Base of the cancellation family: every error that means "cancelled" rather than "failed".
class OperationCanceledException : public std::runtime_error {
public:
    explicit OperationCanceledException(const std::string& message = "The operation was canceled.")
        : std::runtime_error(message) {}
};

/// A task was cancelled (`TryCancel`, `CancelTask`, a cancelled token).
class TaskCanceledException : public OperationCanceledException {
public:
    TaskCanceledException() : OperationCanceledException("A task was canceled.") {}
    explicit TaskCanceledException(const std::string& message) : OperationCanceledException(message) {}
};

/// A task rejected without a reason of its own; optionally wraps the error that led to it.
class TaskRejectedException : public OperationCanceledException {
public:
    explicit TaskRejectedException(const std::string& message) : OperationCanceledException(message) {}
    TaskRejectedException(const std::string& message, std::exception_ptr innerException)
        : OperationCanceledException(message), _inner(std::move(innerException)) {}

    const std::exception_ptr& InnerException() const noexcept { return _inner; }

private:
    std::exception_ptr _inner;
};

/// True when `error` belongs to the cancellation family.
bool IsCancellation(const std::exception_ptr& error) noexcept;

}  // namespace tasks
