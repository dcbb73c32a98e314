#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "composition/Arguments.h"
#include "composition/IExtraData.h"
#include "composition/TypeName.h"

namespace composition {

class Container;

/// A lookup the container cannot serve: a type that cannot be built, a construction cycle, or a
/// scope used after disposal. The message names the types involved.
class ContainerException : public std::runtime_error {
public:
    explicit ContainerException(const std::string& message) : std::runtime_error(message) {}
};

/// The constructor arguments of `T`: `T::ConstructorArguments` when the type declares it (as an
/// `Arguments<...>`), otherwise none. A type whose class cannot carry the declaration gets a
/// specialisation of this template instead, next to the module that registers it.
template <class T>
struct ConstructorOf {
    /// The arguments.
    using Type = Arguments<>;
};

namespace detail {

template <class T, class = void>
struct DeclaredArguments {
    using Type = typename ConstructorOf<T>::Type;
};
template <class T>
struct DeclaredArguments<T, std::void_t<typename T::ConstructorArguments>> {
    using Type = typename T::ConstructorArguments;
};

template <class T, class List>
struct IsBuildableWith : std::false_type {};
template <class T, class... Dependencies>
struct IsBuildableWith<T, Arguments<Dependencies...>>
    : std::bool_constant<!std::is_abstract_v<T> && std::is_constructible_v<T, std::conditional_t<
                                                                                  std::is_same_v<Dependencies, ExtraDataArgument>,
                                                                                  const IExtraData*, Dependencies&>...>> {};

}  // namespace detail

/// Whether the container can construct `T` from its declared constructor arguments.
template <class T>
inline constexpr bool IsBuildable = detail::IsBuildableWith<T, typename detail::DeclaredArguments<T>::Type>::value;

/// What a registration callback or module receives: the operations that add exports to one
/// container. Exports are visible to every later lookup.
class RegistrationBlock {
public:
    /// Exports `T` as a singleton: built once, at its first lookup, from its constructor
    /// arguments (resolved from this container), then handed to `afterConstruction` when given,
    /// and returned by every later lookup. The container owns it. It is found as `As`, which is
    /// `T` itself unless `T` is exported under a base class.
    template <class T, class As = T>
    RegistrationBlock& ExportSingleton(std::function<void(T&)> afterConstruction = {});

    /// Exports an object that lives elsewhere: lookups of `As` return `instance` itself. The
    /// container does not own it.
    template <class As, class T>
    RegistrationBlock& ExportInstance(T& instance);

    /// Exports an object the container takes over: lookups of `As` return it, and the container
    /// destroys it when disposed.
    template <class As, class T>
    RegistrationBlock& ExportInstance(std::unique_ptr<T> instance);

    /// The container the exports go to.
    Container& Target() noexcept { return _container; }

private:
    friend class Container;
    explicit RegistrationBlock(Container& container) noexcept : _container(container) {}
    Container& _container;
};

/// A container configuration module: registers a set of exports.
class IConfigurationModule {
public:
    virtual ~IConfigurationModule() = default;
    /// Adds the module's exports to `registrationBlock`.
    virtual void Configure(RegistrationBlock& registrationBlock) = 0;
};

/// A dependency-injection container: a root, or a named scope whose lookups fall back to its
/// parent. It builds and owns singletons and the fresh objects asked of it, and destroys them in
/// reverse order of creation when disposed (child scopes first). Main thread only.
class Container {
public:
    /// An empty root container.
    Container();
    /// Disposes the container.
    ~Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    /// Runs `callback` with this container's registration block.
    void Configure(const std::function<void(RegistrationBlock&)>& callback);
    /// Runs `module`'s registration against this container.
    void Configure(IConfigurationModule& module);

    /// A new scope named `name` whose lookups fall back to this container; what is registered in
    /// it stays invisible here. The caller owns it; disposing this container disposes it first.
    std::unique_ptr<Container> CreateChildScope(std::string name);

    /// The object registered for `T` here or in a parent (built at its first lookup), else a fresh
    /// `T` built from its constructor arguments and owned by this scope. `extraData` reaches a
    /// constructor that takes `ExtraDataArgument`. Raises `ContainerException` when `T` is not
    /// registered and cannot be built, names the whole chain on a construction cycle, and passes
    /// on what a constructor raises.
    template <class T>
    T& Locate(const IExtraData* extraData = nullptr) {
        return *static_cast<T*>(Locate(TypeKey::Of<T>(), TypeNameValue<T>, extraData, &Container::BuildFresh<T>));
    }

    /// Whether `T` is registered here or in a parent.
    template <class T>
    bool IsRegistered() const noexcept {
        Container* owner = nullptr;
        return FindRegistration(TypeKey::Of<T>(), owner) != nullptr;
    }

    /// Exports `instance`, whose most derived type is the one `type` names, under that type;
    /// not owned. For objects whose type is known at run time only (scene components).
    void ExportInstance(TypeKey type, std::string typeName, void* instance);

    /// The scope's name; empty for a root.
    const std::string& Name() const noexcept { return _name; }
    /// The parent; null for a root.
    Container* Parent() const noexcept { return _parent; }
    /// Whether `Close` or `Dispose` ran.
    bool IsDisposed() const noexcept { return _disposed; }

    /// Closes the container and its live child scopes: every registration is forgotten, and
    /// lookups and registrations afterwards raise as after `Dispose`, but what they own lives on
    /// until they are disposed (at the latest when destroyed). For a scope whose objects may
    /// still be held by the components of a scene being left. Safe to call more than once.
    void Close();

    /// Closes the container, disposes the live child scopes, then destroys what this container
    /// owns, newest first. Lookups and registrations afterwards raise. Safe to call more than
    /// once, and after `Close`.
    void Dispose();

private:
    friend class RegistrationBlock;

    /// Builds an object and returns it as the exported type; records what it owns.
    using Builder = std::function<void*(Container& builder, const IExtraData* extraData)>;
    /// Builds a fresh object of a type nobody registered.
    using FreshBuilder = void* (*)(Container& builder, const IExtraData* extraData);

    struct Registration {
        std::string typeName;
        void* instance = nullptr;
        Builder build;
    };

    Container(std::string name, Container* parent);

    void* Locate(TypeKey key, std::string_view typeName, const IExtraData* extraData, FreshBuilder fresh);
    /// The registration of `key` here or in the nearest parent that has one, with that scope in
    /// `owner`; null when none has it.
    Registration* FindRegistration(TypeKey key, Container*& owner) const noexcept;
    void Register(TypeKey key, Registration registration);
    void ThrowIfDisposed(std::string_view doing) const;
    /// Keeps `object` until disposal.
    void Own(std::shared_ptr<void> object) { _owned.push_back(std::move(object)); }
    /// Destroys an owned object now (one whose building failed after it was owned).
    void Release(const void* object) noexcept {
        std::erase_if(_owned, [object](const std::shared_ptr<void>& owned) { return owned.get() == object; });
    }

    /// Runs `build` for `key` with the type on the construction chain; a type already on it is a cycle.
    void* BuildTracked(TypeKey key, std::string_view typeName, const std::function<void*()>& build);

    template <class T, class... Dependencies>
    static std::unique_ptr<T> Construct([[maybe_unused]] Container& builder, [[maybe_unused]] const IExtraData* extraData,
                                        Arguments<Dependencies...>) {
        return std::make_unique<T>(builder.Resolve<Dependencies>(extraData)...);
    }

    template <class D>
    decltype(auto) Resolve(const IExtraData* extraData) {
        if constexpr (std::is_same_v<D, ExtraDataArgument>) {
            return extraData;
        } else if constexpr (std::is_same_v<D, Container>) {
            return static_cast<Container&>(*this);
        } else {
            return static_cast<D&>(Locate<D>());
        }
    }

    /// A new `T` from its declared arguments, resolved from `builder`.
    template <class T>
    static std::unique_ptr<T> Build(Container& builder, const IExtraData* extraData) {
        if constexpr (IsBuildable<T>) {
            return Construct<T>(builder, extraData, typename detail::DeclaredArguments<T>::Type{});
        } else {
            throw ContainerException(std::string(TypeNameValue<T>) +
                                     " cannot be built by the container: it is not registered, and it is abstract or "
                                     "has no constructor taking its declared arguments");
        }
    }

    template <class T>
    static void* BuildFresh(Container& builder, const IExtraData* extraData) {
        std::shared_ptr<T> object = Build<T>(builder, extraData);
        T* raw = object.get();
        builder.Own(std::move(object));
        return raw;
    }

    std::string _name;
    Container* _parent = nullptr;
    bool _disposed = false;
    std::unordered_map<TypeKey, Registration, TypeKey::Hasher> _registrations;
    std::vector<std::shared_ptr<void>> _owned;
    std::vector<Container*> _children;
    /// The types being built, outermost first (kept by the root for the whole tree).
    std::vector<std::pair<TypeKey, std::string_view>> _building;
};

template <class T, class As>
RegistrationBlock& RegistrationBlock::ExportSingleton(std::function<void(T&)> afterConstruction) {
    static_assert(std::is_base_of_v<As, T>, "a singleton is exported under its own class or a base of it");
    static_assert(IsBuildable<T>, "a singleton needs a constructor taking its declared arguments (ConstructorArguments)");
    _container.Register(TypeKey::Of<As>(),
                        Container::Registration{
                            std::string(TypeNameValue<As>), nullptr,
                            [after = std::move(afterConstruction)](Container& builder, const IExtraData* extraData) -> void* {
                                std::shared_ptr<T> object = Container::Build<T>(builder, extraData);
                                T* built = object.get();
                                // Owned before its action runs, so what the action creates is
                                // destroyed before it.
                                builder.Own(std::move(object));
                                if (after) {
                                    try {
                                        after(*built);
                                    } catch (...) {
                                        builder.Release(built);
                                        throw;
                                    }
                                }
                                return static_cast<As*>(built);
                            }});
    return *this;
}

template <class As, class T>
RegistrationBlock& RegistrationBlock::ExportInstance(T& instance) {
    static_assert(std::is_base_of_v<As, T>, "an instance is exported under its own class or a base of it");
    As& exported = instance;
    _container.Register(TypeKey::Of<As>(), Container::Registration{std::string(TypeNameValue<As>), &exported, {}});
    return *this;
}

template <class As, class T>
RegistrationBlock& RegistrationBlock::ExportInstance(std::unique_ptr<T> instance) {
    static_assert(std::is_base_of_v<As, T>, "an instance is exported under its own class or a base of it");
    if (!instance) throw ContainerException("An empty instance cannot be exported as " + std::string(TypeNameValue<As>));
    As* exported = instance.get();
    _container.Own(std::shared_ptr<T>(std::move(instance)));
    _container.Register(TypeKey::Of<As>(), Container::Registration{std::string(TypeNameValue<As>), exported, {}});
    return *this;
}

}  // namespace composition
