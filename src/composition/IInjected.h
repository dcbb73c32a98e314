#pragma once

#include "composition/InjectionOrder.h"

namespace composition {

class Container;
class IExtraData;

/// A component that looks up its services when its scene is loaded or when it is built from a
/// template. Scene components get no constructor arguments; they take what they need in `Inject`.
class IInjected {
public:
    virtual ~IInjected() = default;

    /// The component's rank in the injection pass (one constant per class).
    virtual composition::InjectionOrder InjectionOrder() const = 0;

    /// Receives the scope to look services up in and the component's extra data (null for
    /// components placed in a scene).
    virtual void Inject(Container& injectionScope, const IExtraData* extraData) = 0;
};

}  // namespace composition
