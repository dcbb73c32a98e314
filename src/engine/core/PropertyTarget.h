#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "engine/core/Math.h"

namespace engine {

/// A value that animation clips and tweens drive by name.
using PropertyValue = std::variant<float, Vector2, Vector3, Color>;

/// A component whose properties animation clips and tweens can address by name, such as "Color"
/// on an image, "Alpha" on a group or "AnchoredPosition" on a rectangle transform. Components
/// take it as a second base beside `Component`.
class PropertyTarget {
public:
    virtual ~PropertyTarget() = default;

    /// Sets the named property; false when there is no such property or the value has another kind.
    virtual bool SetProperty(std::string_view name, const PropertyValue& value) = 0;

    /// The named property's value; none when there is no such property.
    virtual std::optional<PropertyValue> GetProperty(std::string_view name) const = 0;
};

}  // namespace engine
