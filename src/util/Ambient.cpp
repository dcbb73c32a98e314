/*
 * Prints the service's type name to standard error, then aborts the program.
 */
#include "util/Ambient.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

namespace util::detail {

void AmbientScopeEndedOutOfOrder(const std::type_info& service) noexcept {
    int status = 0;
    // The result is allocated with malloc, hence the free below; on failure the mangled name is
    // printed instead.
    char* readable = abi::__cxa_demangle(service.name(), nullptr, nullptr, &status);
    std::fprintf(stderr,
                 "A scope of the ambient service %s ended while a scope opened after it was still open; "
                 "scopes must end in the reverse order they were opened.\n",
                 status == 0 && readable ? readable : service.name());
    std::fflush(stderr);
    std::free(readable);
    std::abort();
}

}  // namespace util::detail
