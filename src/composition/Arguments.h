#pragma once

#include "util/Arguments.h"

namespace composition {

/// The list of a type's constructor arguments, in order, for the container to resolve. A class
/// declares it once as `using ConstructorArguments = composition::Arguments<A, B>;` (or
/// `util::Arguments`, the same template, in layers below the composition). Each entry `D` is
/// looked up in the container and passed as `D&`; two entries are special: `Container` passes
/// the scope that builds the object, and `ExtraDataArgument` passes the lookup's extra data
/// (`const IExtraData*`, possibly null).
using util::Arguments;

/// Stands for the lookup's extra data in an `Arguments` list.
struct ExtraDataArgument {};

}  // namespace composition
