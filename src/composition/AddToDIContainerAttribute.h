#pragma once

namespace composition {

/// Marks a component class (and, being a base class, every class derived from it) for export
/// into a container when a registration pass meets one of its objects: into the root container
/// when `GlodalContainer` is true, else into the current scene scope. The object is exported
/// under its own most derived class. A class is marked through `AddToDIContainer`; the mark
/// nearest to an object's own class decides.
class AddToDIContainerAttribute {
public:
    /// Whether objects go to the root container instead of the scene scope.
    virtual bool GlodalContainer() const noexcept = 0;

protected:
    AddToDIContainerAttribute() noexcept = default;
    virtual ~AddToDIContainerAttribute() = default;
    AddToDIContainerAttribute(const AddToDIContainerAttribute&) = default;
    AddToDIContainerAttribute& operator=(const AddToDIContainerAttribute&) = delete;
};

/// The mark with its flag, on a class whose bases carry none: `class GameOverUI : public
/// engine::Component, public composition::AddToDIContainer<false>`.
///
/// A class below a marked one carries the mark again by naming its base as the second argument,
/// and its own flag wins for it and the classes below it: `class WinUI : public
/// composition::AddToDIContainer<false, GameOverUI>`. (Deriving from the marked base and from
/// `AddToDIContainer<flag>` side by side does not compile: the class would hold two marks.)
template <bool GlodalContainerFlag, class Base = void>
class AddToDIContainer : public Base, public virtual AddToDIContainerAttribute {
public:
    using Base::Base;
    bool GlodalContainer() const noexcept override { return GlodalContainerFlag; }
};

/// The first mark of a class hierarchy.
template <bool GlodalContainerFlag>
class AddToDIContainer<GlodalContainerFlag, void> : public virtual AddToDIContainerAttribute {
public:
    bool GlodalContainer() const noexcept override { return GlodalContainerFlag; }

protected:
    AddToDIContainer() noexcept = default;
};

}  // namespace composition
