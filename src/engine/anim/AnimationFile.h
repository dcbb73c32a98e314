#pragma once

#include <string>

#include "engine/core/ComponentRegistry.h"

namespace engine::anim {

/// The parsed JSON of the controller or clip text named `name` from the current resources; a
/// missing text or bad JSON raises `AnimationFileException` naming the file.
Json ReadAnimationFile(const std::string& name);

}  // namespace engine::anim
