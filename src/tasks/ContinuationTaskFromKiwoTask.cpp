/*
 * Builds the errors that the handle and continuation templates raise; the null-task error is
 * returned, not thrown, because InitNextTask rejects the continuation with it directly.
 */
#include "tasks/ContinuationTaskFromKiwoTask.h"

#include <fmt/format.h>

namespace tasks::detail {

void ThrowNotWaiting(KiwoTaskStatus status) {
    throw util::InvalidOperationException(fmt::format("Cannot perform operation in {0} status", ToString(status)));
}

std::exception_ptr NullTaskError() {
    return std::make_exception_ptr(util::NullReferenceException("Continuation callback returns null task!"));
}

void ThrowEmptyHandle() { throw util::NullReferenceException("The task handle refers to no task"); }

}  // namespace tasks::detail
