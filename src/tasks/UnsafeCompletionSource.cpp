/*
 * Keeps the throw for empty handles outside the template, so all instantiations share it.
 */
#include "tasks/UnsafeCompletionSource.h"

namespace tasks::detail {

void ThrowUnsafeSourceNotInitialized() {
    throw util::InvalidOperationException(
        "UnsafeCompletionSource is not initialized. You should call UnsafeCompletionSource.Create to construct it");
}

}  // namespace tasks::detail
