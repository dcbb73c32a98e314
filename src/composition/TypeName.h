#pragma once

#include <string>
#include <string_view>
#include <functional>
#include <typeinfo>

namespace composition {

/// The name of `T` as written in the source ("config::RemoteConfigsService"), for messages.
template <class T>
constexpr std::string_view TypeName() noexcept {
    std::string_view name = __PRETTY_FUNCTION__;
    const auto start = name.find("T = ");
    if (start == std::string_view::npos) return name;
    name.remove_prefix(start + 4);
    const auto end = name.find_first_of(";]");
    return name.substr(0, end);
}

/// `TypeName<T>()`, worked out once, when the program is compiled.
template <class T>
inline constexpr std::string_view TypeNameValue = TypeName<T>();

/// The readable name of the type `type` describes ("config::RemoteConfigsService").
std::string TypeNameOf(const std::type_info& type);

/// Identifies a type at run time by the address of its `type_info`. The linker merges those
/// into one object per type within a program, which is how the game is linked (static libraries
/// only); types seen through separately loaded shared libraries would need name comparison.
class TypeKey {
public:
    /// The key of `T`.
    template <class T>
    static TypeKey Of() noexcept {
        return TypeKey(typeid(T));
    }
    /// The key of the type `info` describes.
    explicit TypeKey(const std::type_info& info) noexcept : _info(&info) {}

    /// Whether both keys name the same type.
    friend bool operator==(const TypeKey& left, const TypeKey& right) noexcept {
        return left._info == right._info;
    }
    /// A hash for unordered containers.
    std::size_t Hash() const noexcept { return std::hash<const void*>{}(_info); }

    /// The implementation's name of the type (mangled on some compilers).
    const char* RawName() const noexcept { return _info->name(); }

    /// Hashes keys.
    struct Hasher {
        std::size_t operator()(const TypeKey& key) const noexcept { return key.Hash(); }
    };

private:
    const std::type_info* _info;
};

}  // namespace composition
