#pragma once

#include <ostream>

#include "app/Arguments.h"

namespace app {

/// The headless demo (`--demo`): application information and the preference store set up from
/// the arguments, the debug commands given run, then the demo race; the number of races run on this
/// device is kept in the preference store. Returns the exit status.
int RunHeadless(const Arguments& arguments, std::ostream& out);

}  // namespace app
