#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

/// The fields a type `T` declares once, by name and member, in a `static void Describe(...)`:
/// `fields.Field("Speed", &Runner::Speed).Field("Target", &Runner::Target);`.
///
/// `Codec` says what one declared field becomes: `Codec::Entry<T>`, made by
/// `Codec::Make<T, V>(name, member)`. Scene files (`FieldList`), the game's JSON documents and the
/// named properties of animation targets share this shape, each with a codec of its own. A
/// header that only declares `Describe` needs nothing of the codec's value format; the file that
/// defines `Describe` includes the header that defines the codec's `Make`.
template <class T, class Codec>
class DeclaredFields {
public:
    /// One declared field.
    using Entry = typename Codec::template Entry<T>;

    /// Declares the field `member` under the name `name`.
    template <class V>
    DeclaredFields& Field(std::string name, V T::*member) {
        _entries.push_back(Codec::template Make<T, V>(std::move(name), member));
        return *this;
    }

    /// The fields in declaration order.
    const std::vector<Entry>& All() const noexcept { return _entries; }

    /// The field named `name`, or null.
    template <class Name>
    const Entry* Find(const Name& name) const noexcept {
        for (const Entry& entry : _entries) {
            if (entry.Name == name) return &entry;
        }
        return nullptr;
    }

    /// The fields of `T`, collected once from `T::Describe`.
    static const DeclaredFields& Of() {
        static const DeclaredFields fields = [] {
            DeclaredFields collected;
            T::Describe(collected);
            return collected;
        }();
        return fields;
    }

private:
    std::vector<Entry> _entries;
};

}  // namespace engine
