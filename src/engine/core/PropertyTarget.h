#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/DeclaredFields.h"
#include "engine/core/Math.h"

namespace engine {

/// A value that animation clips and tweens drive by name.
using PropertyValue = std::variant<float, Vector2, Vector3, Color>;

/// A component whose properties animation clips and tweens can address by name, such as "Color"
/// on an image, "Alpha" on a group or "AnchoredPosition" on a rectangle transform. Components
/// take it as a second base beside `Component`, mostly through `NamedProperties`.
class PropertyTarget {
public:
    virtual ~PropertyTarget() = default;

    /// Sets the named property; false when there is no such property or the value has another kind.
    virtual bool SetProperty(std::string_view name, const PropertyValue& value) = 0;

    /// The named property's value; none when there is no such property.
    virtual std::optional<PropertyValue> GetProperty(std::string_view name) const = 0;
};

/// How a declared property is read and set through a `PropertyValue`.
struct PropertyCodec {
    /// One named property of a `T`.
    template <class T>
    struct Entry {
        /// The property's name.
        std::string Name;
        /// Sets the property; false when the value has another kind.
        std::function<bool(T&, const PropertyValue&)> Set;
        /// The property's value.
        std::function<PropertyValue(const T&)> Get;
    };

    /// The property `member` (a float, vector or colour) under `name`.
    template <class T, class V>
    static Entry<T> Make(std::string name, V T::*member) {
        static_assert(std::is_constructible_v<PropertyValue, V>, "a property is a float, a vector or a colour");
        return {std::move(name),
                [member](T& target, const PropertyValue& value) {
                    if (!std::holds_alternative<V>(value)) return false;
                    target.*member = std::get<V>(value);
                    return true;
                },
                [member](const T& target) { return PropertyValue(target.*member); }};
    }
};

/// The named properties of a type `T`, which it lists in `static void Describe(PropertyList<T>&)`.
template <class T>
using PropertyList = DeclaredFields<T, PropertyCodec>;

/// A `PropertyTarget` whose properties are those `T` (which derives from it) declares in
/// `static void Describe(PropertyList<T>& properties)`.
template <class T>
class NamedProperties : public PropertyTarget {
public:
    bool SetProperty(std::string_view name, const PropertyValue& value) override {
        const auto* property = PropertyList<T>::Of().Find(name);
        return property && property->Set(static_cast<T&>(*this), value);
    }

    std::optional<PropertyValue> GetProperty(std::string_view name) const override {
        const auto* property = PropertyList<T>::Of().Find(name);
        if (!property) return std::nullopt;
        return property->Get(static_cast<const T&>(*this));
    }
};

}  // namespace engine
