#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

/// Whether a record's `Id` is `id`: both absent, or both present with the same characters
/// (case-sensitive). An absent id never equals an empty one.
inline bool IdEquals(const std::optional<std::string>& recordId, std::optional<std::string_view> id) noexcept {
    if (!recordId || !id) return !recordId && !id;
    return *recordId == *id;
}

/// The first record of `records` whose `Id` equals `id` (see `IdEquals`), as held by the list;
/// null when none does or when the list is absent.
template <class R>
const R* FindById(const std::optional<std::vector<R>>& records, std::optional<std::string_view> id) noexcept {
    if (!records) return nullptr;
    for (const R& record : *records) {
        if (IdEquals(record.Id, id)) return &record;
    }
    return nullptr;
}

}  // namespace config
