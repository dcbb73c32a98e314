#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

/// Which headers a collection accepts: those of a request or a response (everything except the
/// content headers), or those of a body (Allow, Content-*, Expires, Last-Modified).
enum class HttpHeadersKind { Request, Response, Content };

/// Header names mapped to their values, in the order first added; names compare without case.
class HttpHeaders {
public:
    /// One header: its name as first added and its values in order.
    using Entry = std::pair<std::string, std::vector<std::string>>;

    explicit HttpHeaders(HttpHeadersKind kind) : _kind(kind) {}

    /// What this collection accepts.
    HttpHeadersKind Kind() const noexcept { return _kind; }

    /// Adds `value` to the header `name` without checking the value. False (and nothing added)
    /// when the name is not an HTTP token or belongs to the other kind of collection.
    bool TryAddWithoutValidation(std::string_view name, std::string value);

    /// The values of `name`; none when absent.
    const std::vector<std::string>* TryGetValues(std::string_view name) const;
    /// The first value of `name`; none when absent.
    std::optional<std::string> FirstValue(std::string_view name) const;
    /// Whether `name` is present.
    bool Contains(std::string_view name) const { return TryGetValues(name) != nullptr; }
    /// Removes `name` with all its values; false when it was absent.
    bool Remove(std::string_view name);

    /// Every header, in the order first added.
    const std::vector<Entry>& Entries() const noexcept { return _entries; }
    std::vector<Entry>::const_iterator begin() const noexcept { return _entries.begin(); }
    std::vector<Entry>::const_iterator end() const noexcept { return _entries.end(); }
    std::size_t Count() const noexcept { return _entries.size(); }

    /// Whether `name` is a header of a body (compared without case).
    static bool IsContentHeader(std::string_view name) noexcept;
    /// Whether `name` is a non-empty HTTP token.
    static bool IsToken(std::string_view name) noexcept;
    /// Whether `a` and `b` are equal ignoring ASCII case.
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;

private:
    HttpHeadersKind _kind;
    std::vector<Entry> _entries;
};

/// A media type with its parameters, as in a Content-Type header ("text/plain; charset=utf-8").
struct MediaTypeHeaderValue {
    /// The type and subtype ("text/plain").
    std::string MediaType;
    /// The parameters as (name, value) pairs in order, values without quotes.
    std::vector<std::pair<std::string, std::string>> Parameters;

    /// The value of the charset parameter (name compared without case); none when absent.
    std::optional<std::string> CharSet() const;
    /// The header's text: the media type, then "; name=value" for each parameter.
    std::string ToString() const;
    /// Reads a header value; none when it holds no media type.
    static std::optional<MediaTypeHeaderValue> Parse(std::string_view text);
};

}  // namespace http
