/*
 * Stores message headers by case-insensitive name and takes media type values apart.
 * `TryAddWithoutValidation` lets a name in only if it is a token and belongs to the collection's
 * kind; lookups and removal then scan the entries in the order they were added.
 * `MediaTypeHeaderValue::Parse` splits a text into media type and parameters, and `ToString` joins
 * them again.
 */
#include "http/HttpHeaders.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace http {

namespace {
// `std::tolower` is undefined for most negative values, so the char goes through `unsigned char`
// first.
char Lower(char c) noexcept { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string_view Trim(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}
}  // namespace

bool HttpHeaders::EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    // Sizes are compared first because `std::equal` reads as many characters of `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

bool HttpHeaders::IsToken(std::string_view name) noexcept {
    static constexpr std::string_view separators = "()<>@,;:\\\"/[]?={} \t";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Leaves printable ASCII without the space and the separators: "X-Id" passes, "X Id" and
        // "X:Id" do not.
        return u > 32 && u < 127 && separators.find(c) == std::string_view::npos;
    });
}

bool HttpHeaders::IsContentHeader(std::string_view name) noexcept {
    static constexpr std::array<std::string_view, 11> names = {
        "Allow",         "Content-Disposition", "Content-Encoding", "Content-Language",
        "Content-Length", "Content-Location",   "Content-MD5",      "Content-Range",
        "Content-Type",   "Expires",            "Last-Modified"};
    return std::any_of(names.begin(), names.end(), [name](std::string_view n) { return EqualsIgnoreCase(n, name); });
}

bool HttpHeaders::TryAddWithoutValidation(std::string_view name, std::string value) {
    if (!IsToken(name)) return false;
    // Works both ways: a content collection refuses "Accept", and any other kind refuses
    // "Content-Type".
    if (IsContentHeader(name) != (_kind == HttpHeadersKind::Content)) return false;
    auto found = std::find_if(_entries.begin(), _entries.end(),
                              [name](const Entry& e) { return EqualsIgnoreCase(e.first, name); });
    if (found == _entries.end()) {
        _entries.emplace_back(std::string(name), std::vector<std::string>{std::move(value)});
    } else {
        // Adding "Accept" and then "accept" gives one entry, spelled as first added, with two
        // values.
        found->second.push_back(std::move(value));
    }
    return true;
}

// The pointer leads into `_entries`, so adding or removing a header can leave it dangling; read it
// before changing the collection.
const std::vector<std::string>* HttpHeaders::TryGetValues(std::string_view name) const {
    auto found = std::find_if(_entries.begin(), _entries.end(),
                              [name](const Entry& e) { return EqualsIgnoreCase(e.first, name); });
    return found == _entries.end() ? nullptr : &found->second;
}

std::optional<std::string> HttpHeaders::FirstValue(std::string_view name) const {
    const auto* values = TryGetValues(name);
    if (!values || values->empty()) return std::nullopt;
    return values->front();
}

bool HttpHeaders::Remove(std::string_view name) {
    auto found = std::find_if(_entries.begin(), _entries.end(),
                              [name](const Entry& e) { return EqualsIgnoreCase(e.first, name); });
    if (found == _entries.end()) return false;
    _entries.erase(found);
    return true;
}

std::optional<std::string> MediaTypeHeaderValue::CharSet() const {
    for (const auto& [name, value] : Parameters) {
        if (HttpHeaders::EqualsIgnoreCase(name, "charset")) return value;
    }
    return std::nullopt;
}

std::string MediaTypeHeaderValue::ToString() const {
    std::string text = MediaType;
    for (const auto& [name, value] : Parameters) {
        text += "; ";
        text += name;
        if (!value.empty()) {
            text += '=';
            text += value;
        }
    }
    return text;
}

// For `text/html; charset="utf-8"` the first semicolon is at 9, giving the media type "text/html";
// the rest trims to `charset="utf-8"`, whose '=' at 7 splits off the name, and the quotes are
// dropped from the value.
std::optional<MediaTypeHeaderValue> MediaTypeHeaderValue::Parse(std::string_view text) {
    MediaTypeHeaderValue result;
    std::size_t semicolon = text.find(';');
    result.MediaType = std::string(Trim(text.substr(0, semicolon)));
    if (result.MediaType.empty()) return std::nullopt;
    while (semicolon != std::string_view::npos) {
        text.remove_prefix(semicolon + 1);
        // The index is relative to the shortened text. It moves on before the empty check, so
        // `continue` on ";;" still makes progress.
        semicolon = text.find(';');
        const std::string_view parameter = Trim(text.substr(0, semicolon));
        if (parameter.empty()) continue;
        const std::size_t equals = parameter.find('=');
        std::string_view name = Trim(parameter.substr(0, equals));
        std::string_view value = equals == std::string_view::npos ? std::string_view() : Trim(parameter.substr(equals + 1));
        // The length test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        result.Parameters.emplace_back(std::string(name), std::string(value));
    }
    return result;
}

}  // namespace http
