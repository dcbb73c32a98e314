#pragma once

#include <typeinfo>

namespace util {

namespace detail {
/// Reports a scope of `Ambient<Service>` that ended while a scope opened after it was still open,
/// on standard error, and aborts the program.
[[noreturn]] void AmbientScopeEndedOutOfOrder(const std::type_info& service) noexcept;
}  // namespace detail

/// The one way the program holds an ambient service: an instance that code reaches through the
/// service's `Current()` instead of being handed it. A `Scope` makes an instance the installed
/// one until the scope ends; scopes nest, and the innermost open one wins. Scopes must end in the
/// reverse order they were opened (as locals and members do): a scope that ends while a later one
/// is still open aborts the program with a message naming the service, because every later
/// lookup would otherwise reach the wrong instance or a destroyed one.
///
/// Each service keeps its own fallback for when no scope is open, in its `Current()`. Every
/// ambient service of the program is listed in README.md ("Ambient services"), which
/// `scripts/check-layers` enforces. One thread only (the main thread).
template <class Service>
class Ambient {
public:
    /// The instance of the innermost open scope, or null when none is open.
    static Service* Installed() noexcept { return _innermost ? _innermost->_service : nullptr; }

    /// Installs an instance until destroyed.
    class Scope {
    public:
        /// Makes `service` the installed instance.
        explicit Scope(Service& service) noexcept : _service(&service), _outer(_innermost) { _innermost = this; }
        /// Puts back the instance installed before; aborts when a scope opened later is still open.
        ~Scope() {
            if (_innermost != this) detail::AmbientScopeEndedOutOfOrder(typeid(Service));
            _innermost = _outer;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class Ambient;
        Service* _service;
        Scope* _outer;
    };

private:
    static inline Scope* _innermost = nullptr;
};

}  // namespace util
