#pragma once

namespace util {

/// The list of a type's constructor arguments, in order, for the dependency-injection container
/// (`composition::Container`) to resolve. A class declares it once as
/// `using ConstructorArguments = util::Arguments<A, B>;`. It lives here, below every layer, so
/// that a class can say what it is built with without depending on the container.
template <class... Dependencies>
struct Arguments {};

}  // namespace util
