/*
 * Tells cancellations from other failures by testing the stored error's type.
 */
#include "tasks/TaskErrors.h"

#include "util/Errors.h"

namespace tasks {

bool IsCancellation(const std::exception_ptr& error) noexcept {
    return util::ErrorIs<OperationCanceledException>(error);
}

}  // namespace tasks
