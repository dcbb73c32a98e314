#pragma once

#include <cstdint>

namespace composition {

/// The rank of a component in an injection pass; lower ranks are injected first.
enum class InjectionOrder : std::int32_t {
    /// The camera.
    Camera = 0,
    /// The race screens.
    UI = 1,
    /// Everything else.
    DefaultOrder = 2,
};

}  // namespace composition
