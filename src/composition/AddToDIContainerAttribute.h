#pragma once

namespace composition {

/// Marks a component class (and, being a base class, every class derived from it) for export
/// into a container when a registration pass meets one of its objects: into the root container
/// when `GlodalContainer` is true, else into the current scene scope. The object is exported
/// under its own most derived class. Mark a class by deriving from `AddToDIContainer<flag>`.
class AddToDIContainerAttribute {
public:
    /// Whether objects go to the root container instead of the scene scope.
    const bool GlodalContainer;

protected:
    explicit AddToDIContainerAttribute(bool glodalContainer) noexcept : GlodalContainer(glodalContainer) {}
    virtual ~AddToDIContainerAttribute() = default;
    AddToDIContainerAttribute(const AddToDIContainerAttribute&) = default;
    AddToDIContainerAttribute& operator=(const AddToDIContainerAttribute&) = delete;
};

/// The marker with its flag: `class GameSceneLogic : public engine::Component, public
/// composition::AddToDIContainer<false>`.
template <bool GlodalContainerFlag>
class AddToDIContainer : public AddToDIContainerAttribute {
protected:
    AddToDIContainer() noexcept : AddToDIContainerAttribute(GlodalContainerFlag) {}
};

}  // namespace composition
