#pragma once

#include "composition/Container.h"

namespace composition {

/// A container configuration module that can also create chosen services eagerly, right after
/// it has configured a container.
class IDiConfigurationModule : public IConfigurationModule {
public:
    /// Looks up the services that must exist from the start in `container`.
    virtual void ForceCreateInstances(Container& container) = 0;
};

}  // namespace composition
