/*
 * Turns a type key into an object by searching the scope chain, nearest scope first, and falls
 * back to building a fresh object in the scope that was asked. A registered builder runs in the
 * scope holding the registration, and its result is kept there for later lookups. Both ways of
 * building go through `BuildTracked`, which uses one chain stored in the root. Shutting down has
 * two stages: closing forgets registrations down the tree, disposing then destroys the owned
 * objects.
 */
#include "composition/Container.h"

#include <algorithm>

#include "util/Errors.h"

namespace composition {

Container::Container() = default;

Container::Container(std::string name, Container* parent) : _name(std::move(name)), _parent(parent) {}

Container::~Container() {
    Dispose();
    // A child may outlive its parent, since the caller owns it; without this its lookups and its
    // own destructor would follow a dangling pointer.
    for (Container* child : _children) child->_parent = nullptr;
    if (_parent) std::erase(_parent->_children, this);
}

void Container::Configure(const std::function<void(RegistrationBlock&)>& callback) {
    ThrowIfDisposed("configure");
    RegistrationBlock block(*this);
    callback(block);
}

void Container::Configure(IConfigurationModule& module) {
    ThrowIfDisposed("configure");
    RegistrationBlock block(*this);
    module.Configure(block);
}

std::unique_ptr<Container> Container::CreateChildScope(std::string name) {
    ThrowIfDisposed("create a child scope of");
    // The named constructor is private, so `std::make_unique` cannot reach it.
    std::unique_ptr<Container> child(new Container(std::move(name), this));
    _children.push_back(child.get());
    return child;
}

void Container::ExportInstance(TypeKey type, std::string typeName, void* instance) {
    if (!instance) throw ContainerException("An empty instance cannot be exported as " + typeName);
    // `Locate` casts this pointer straight to the looked-up type, so it must point to exactly the
    // type that `type` names.
    Register(type, Registration{std::move(typeName), instance, {}});
}

void Container::Close() {
    if (_disposed) return;
    _disposed = true;
    for (Container* child : std::vector<Container*>(_children)) child->Close();
    _registrations.clear();
}

void Container::Dispose() {
    Close();
    // Children unregister themselves only when destroyed; disposing keeps them in the list.
    for (Container* child : std::vector<Container*>(_children)) child->Dispose();
    // Does not depend on `_disposed`, so disposing after `Close` still empties the list. Each
    // object leaves the list before its destructor runs.
    while (!_owned.empty()) {
        std::shared_ptr<void> newest = std::move(_owned.back());
        _owned.pop_back();
        newest.reset();
    }
}

void Container::Register(TypeKey key, Registration registration) {
    ThrowIfDisposed("register " + registration.typeName + " in");
    // A second registration of a key replaces the first, but an object already built for the first
    // stays owned until disposal.
    _registrations.insert_or_assign(key, std::move(registration));
}

Container::Registration* Container::FindRegistration(TypeKey key, Container*& owner) const noexcept {
    // Lookups do not change a scope; the registration is handed out for building its object.
    for (auto* scope = const_cast<Container*>(this); scope; scope = scope->_parent) {
        const auto found = scope->_registrations.find(key);
        if (found == scope->_registrations.end()) continue;
        owner = scope;
        return &found->second;
    }
    return nullptr;
}

void Container::ThrowIfDisposed(std::string_view doing) const {
    if (!_disposed) return;
    const std::string name = _name.empty() ? "the root container" : "the container '" + _name + "'";
    throw util::ObjectDisposedException(_name, "Cannot " + std::string(doing) + " " + name + ": it is disposed");
}

void* Container::Locate(TypeKey key, std::string_view typeName, const IExtraData* extraData, FreshBuilder fresh) {
    // Tested here as well, so that a successful lookup does not build the message text.
    if (_disposed) ThrowIfDisposed("look up " + std::string(typeName) + " in");
    Container* owner = nullptr;
    if (Registration* registration = FindRegistration(key, owner)) {
        if (registration->instance) return registration->instance;
        // Build in the registering scope, so a singleton's arguments come from where it lives. The
        // builder is copied: registrations made while it runs may move the one found here.
        const Builder build = registration->build;
        void* built = BuildTracked(key, typeName, [&] { return build(*owner, extraData); });
        // The registration may have been replaced while building; the built object is owned either way.
        const auto again = owner->_registrations.find(key);
        if (again != owner->_registrations.end() && !again->second.instance) again->second.instance = built;
        return built;
    }
    // The result is not registered: two lookups of an unregistered type give two objects.
    return BuildTracked(key, typeName, [&] { return fresh(*this, extraData); });
}

void* Container::BuildTracked(TypeKey key, std::string_view typeName, const std::function<void*()>& build) {
    Container* root = this;
    while (root->_parent) root = root->_parent;
    auto& chain = root->_building;
    // With A needing B and B needing A, the chain holds A, B when A is asked for again, and the
    // message reads "A -> B -> A".
    const bool cycle = std::any_of(chain.begin(), chain.end(), [&](const auto& entry) { return entry.first == key; });
    if (cycle) {
        std::string path;
        for (const auto& entry : chain) path += std::string(entry.second) + " -> ";
        throw ContainerException("Construction cycle: " + path + std::string(typeName));
    }
    chain.emplace_back(key, typeName);
    // Pops on an exception too; a key left behind would make the next lookup of that type look
    // like a cycle.
    struct Pop {
        std::vector<std::pair<TypeKey, std::string_view>>& chain;
        ~Pop() { chain.pop_back(); }
    } pop{chain};
    return build();
}

}  // namespace composition
