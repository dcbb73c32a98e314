#pragma once

#include <cmath>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"

// Checks the render components run on the values a scene file gave them.
namespace engine::render::detail {

/// Raises the field error of a value no component of the type can work with.
[[noreturn]] inline void Refuse(const char* field, const std::string& why) {
    throw FieldError(std::string("field '") + field + "': " + why);
}

inline void RequireFinite(const char* field, float value) {
    if (!std::isfinite(value)) Refuse(field, "must be a finite number");
}

inline void RequireNotNegative(const char* field, float value) {
    RequireFinite(field, value);
    if (value < 0.0f) Refuse(field, "must not be negative, got " + std::to_string(value));
}

inline void RequireNotNegative(const char* field, const Vector3& value) {
    for (int axis = 0; axis < 3; ++axis) RequireNotNegative(field, value[axis]);
}

}  // namespace engine::render::detail
