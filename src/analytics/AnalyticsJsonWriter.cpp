#include "analytics/AnalyticsJsonWriter.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "util/Errors.h"

// Each event is written in two passes: the first checks the member names and adds up the most
// room the object can take (six bytes for every byte of text, the widest number of each integer),
// the second writes through a pointer into that room, made once, and the text is cut to what was
// written. Plain text is checked and copied eight bytes at a time.

namespace analytics {
namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";
constexpr char HexDigits[] = "0123456789abcdef";

/// What a byte needs when it stands alone: 0 copied as it is, 1 an escape, 2 the start of a
/// multi-byte sequence (or a byte that can start none).
constexpr std::uint8_t ByteClass(unsigned char c) noexcept {
    if (c < 0x20 || c == '"' || c == '\\') return 1;
    if (c >= 0x80) return 2;
    return 0;
}

struct ByteClasses {
    std::uint8_t table[256];
    constexpr ByteClasses() : table{} {
        for (int c = 0; c < 256; ++c) table[c] = ByteClass(static_cast<unsigned char>(c));
    }
};
constexpr ByteClasses Classes;

/// The short escape of `c` ('n' for a line feed), or 0 when it takes the \u00XX form.
constexpr char ShortEscape(unsigned char c) noexcept {
    switch (c) {
        case '"': return '"';
        case '\\': return '\\';
        case '\b': return 'b';
        case '\f': return 'f';
        case '\n': return 'n';
        case '\r': return 'r';
        case '\t': return 't';
        default: return 0;
    }
}

/// A sequence that starts at a byte of 0x80 or more: how many bytes it takes and whether they
/// are one well-formed character. An ill-formed sequence takes its longest start that could
/// still have become a character (at least one byte), which is then replaced as a whole.
struct Sequence {
    std::size_t length;
    bool valid;
};

Sequence ReadSequence(std::string_view text, std::size_t at) noexcept {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t need;                       // continuation bytes after the lead
    unsigned char low = 0x80, high = 0xBF;  // the range of the first of them
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return {1, false};
    }
    std::size_t length = 1;
    while (length <= need && at + length < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + length]);
        if (next < low || next > high) break;
        ++length;
        low = 0x80;
        high = 0xBF;
    }
    return {length, length == need + 1};
}

/// Whether none of the eight bytes of `word` needs work: no byte below 0x20, none of 0x80 or
/// more, no quote and no backslash.
inline bool PlainWord(std::uint64_t word) noexcept {
    constexpr std::uint64_t Ones = 0x0101010101010101ULL;
    constexpr std::uint64_t Highs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t v) { return (v - Ones) & ~v & Highs; };
    const std::uint64_t below20 = (word - Ones * 0x20) & ~word & Highs;
    return ((word & Highs) | below20 | hasZero(word ^ (Ones * '"')) | hasZero(word ^ (Ones * '\\'))) == 0;
}

/// Writes `text` escaped at `at`, which has room for six bytes per byte of it; returns the end.
/// Plain text is checked and copied eight bytes at a time.
char* WriteEscaped(char* at, std::string_view text) noexcept {
    const char* from = text.data();
    const char* const end = from + text.size();
    while (true) {
        while (end - from >= 8) {
            std::uint64_t word;
            std::memcpy(&word, from, 8);
            if (!PlainWord(word)) break;
            std::memcpy(at, &word, 8);
            from += 8;
            at += 8;
        }
        if (from == end) return at;
        const auto c = static_cast<unsigned char>(*from);
        const std::uint8_t kind = Classes.table[c];
        if (kind == 0) {
            *at++ = static_cast<char>(c);
            ++from;
        } else if (kind == 1) {
            at[0] = '\\';
            if (const char escape = ShortEscape(c)) {
                at[1] = escape;
                at += 2;
            } else {
                at[1] = 'u';
                at[2] = '0';
                at[3] = '0';
                at[4] = HexDigits[c >> 4];
                at[5] = HexDigits[c & 0xF];
                at += 6;
            }
            ++from;
        } else {
            const Sequence sequence = ReadSequence(text, static_cast<std::size_t>(from - text.data()));
            if (sequence.valid) {
                for (std::size_t i = 0; i < sequence.length; ++i) *at++ = from[i];
            } else {
                std::memcpy(at, Replacement, 3);
                at += 3;
            }
            from += sequence.length;
        }
    }
}

/// The exact length of `text` escaped.
std::size_t ExactEscapedLength(std::string_view text) noexcept {
    std::size_t length = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::uint8_t kind = Classes.table[c];
        if (kind == 0) {
            ++length;
            ++at;
        } else if (kind == 1) {
            length += ShortEscape(c) ? 2 : 6;
            ++at;
        } else {
            const Sequence sequence = ReadSequence(text, at);
            length += sequence.valid ? sequence.length : 3;
            at += sequence.length;
        }
    }
    return length;
}

/// Text up to this length gets the room its worst case needs; longer text is measured, so that a
/// long text does not make six times its size of room.
constexpr std::size_t MeasuredLength = 4096;

/// The room `text` needs escaped: six bytes a byte (a control character takes six) for short
/// text, the exact length for long text.
std::size_t EscapedLength(std::string_view text) noexcept {
    return text.size() <= MeasuredLength ? text.size() * 6 : ExactEscapedLength(text);
}

/// The most bytes an integer of type `T` takes in decimal.
template <class T>
constexpr std::size_t MaxDigits = std::numeric_limits<T>::digits10 + 2;  // one more digit and the sign

/// The room the value needs (the widest form of each number).
std::size_t ValueBound(const AnalyticsValue& value) noexcept {
    // Strings and numbers first, without the visit's indirect jump.
    if (const auto* text = std::get_if<std::string>(&value)) return EscapedLength(*text) + 2;
    if (std::holds_alternative<std::int32_t>(value)) return MaxDigits<std::int32_t>;
    if (std::holds_alternative<std::int64_t>(value)) return MaxDigits<std::int64_t>;
    return std::visit(
        [](const auto& alternative) -> std::size_t {
            using T = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return EscapedLength(alternative) + 2;
            } else if constexpr (std::is_integral_v<T>) {
                return MaxDigits<T>;
            } else {
                std::size_t length = 2 + alternative.size();  // brackets and commas (one too many)
                for (const auto& element : alternative) {
                    if constexpr (std::is_same_v<typename T::value_type, std::string>) {
                        length += EscapedLength(element) + 2;
                    } else {
                        length += MaxDigits<typename T::value_type>;
                    }
                }
                return length;
            }
        },
        value);
}

char* WriteString(char* at, std::string_view text) noexcept {
    *at++ = '"';
    at = WriteEscaped(at, text);
    *at++ = '"';
    return at;
}

template <class T>
char* WriteInteger(char* at, T value) noexcept {
    return std::to_chars(at, at + MaxDigits<T>, value).ptr;
}

char* WriteValue(char* at, const AnalyticsValue& value) noexcept {
    if (const auto* text = std::get_if<std::string>(&value)) return WriteString(at, *text);
    if (const auto* number = std::get_if<std::int32_t>(&value)) return WriteInteger(at, *number);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return WriteInteger(at, *number);
    return std::visit(
        [at](const auto& alternative) mutable -> char* {
            using T = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return WriteString(at, alternative);
            } else if constexpr (std::is_integral_v<T>) {
                return WriteInteger(at, alternative);
            } else {
                *at++ = '[';
                bool first = true;
                for (const auto& element : alternative) {
                    if (!first) *at++ = ',';
                    first = false;
                    if constexpr (std::is_same_v<typename T::value_type, std::string>) {
                        at = WriteString(at, element);
                    } else {
                        at = WriteInteger(at, element);
                    }
                }
                *at++ = ']';
                return at;
            }
        },
        value);
}

/// Whether the names key + postfix of `a` and of `b` are the same text.
bool SameName(const AnalyticsEventParameter& a, const AnalyticsEventParameter& b) noexcept {
    const std::string_view aKey = a.Key(), aPostfix = a.Postfix(), bKey = b.Key(), bPostfix = b.Postfix();
    if (aKey.size() + aPostfix.size() != bKey.size() + bPostfix.size()) return false;
    if (aKey.size() == bKey.size()) return aKey == bKey && aPostfix == bPostfix;
    // One key is longer: it takes in the start of the other's postfix.
    const bool aLonger = aKey.size() > bKey.size();
    const std::string_view longKey = aLonger ? aKey : bKey, shortKey = aLonger ? bKey : aKey;
    const std::string_view longPostfix = aLonger ? aPostfix : bPostfix, shortPostfix = aLonger ? bPostfix : aPostfix;
    const std::size_t overlap = longKey.size() - shortKey.size();
    return longKey.substr(0, shortKey.size()) == shortKey &&
           longKey.substr(shortKey.size()) == shortPostfix.substr(0, overlap) &&
           shortPostfix.substr(overlap) == longPostfix;
}

/// A cheap signature of a member name: its length, first and last byte. Equal names have equal
/// signatures.
std::uint64_t NameSignature(const AnalyticsEventParameter& parameter) noexcept {
    const std::string& key = parameter.Key();
    const std::string& postfix = parameter.Postfix();
    const auto first = static_cast<unsigned char>(key.empty() ? 0 : key.front());
    const auto last = static_cast<unsigned char>(postfix.empty() ? (key.empty() ? 0 : key.back()) : postfix.back());
    return (static_cast<std::uint32_t>(key.size() + postfix.size()) & 0xFFFFu) |
           (static_cast<std::uint32_t>(first) << 16) | (static_cast<std::uint32_t>(last) << 24);
}

}  // namespace

void AnalyticsJsonWriter::AppendString(std::string& out, std::string_view text) {
    const std::size_t start = out.size();
    out.resize(start + EscapedLength(text) + 2);
    char* const end = WriteString(out.data() + start, text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void AnalyticsJsonWriter::AppendEvent(std::string& out, const AnalyticsEventParameters& parameters) {
    // One bit per name signature seen: a name whose bit is clear cannot have come before, so
    // the names are compared only when the bit is set.
    std::uint64_t seen = 0;
    const std::size_t count = parameters.size();
    std::size_t bound = 2;  // the braces
    for (std::size_t i = 0; i < count; ++i) {
        const AnalyticsEventParameter& parameter = parameters[i];
        const std::uint64_t bit = std::uint64_t{1} << ((NameSignature(parameter) * 0x9E3779B97F4A7C15ULL) >> 58);
        if (seen & bit) {
            for (std::size_t j = 0; j < i; ++j) {
                if (SameName(parameters[j], parameter)) {
                    throw util::ArgumentException("An item with the same key has already been added. Key: " +
                                                      parameter.Key() + parameter.Postfix(),
                                                  "evt");
                }
            }
        }
        seen |= bit;
        // A comma, the quotes and the colon, the name and the value.
        bound +=
            4 + EscapedLength(parameter.Key()) + EscapedLength(parameter.Postfix()) + ValueBound(parameter.Value());
    }

    const std::size_t start = out.size();
    out.resize(start + bound);
    char* at = out.data() + start;
    *at++ = '{';
    for (std::size_t i = 0; i < count; ++i) {
        const AnalyticsEventParameter& parameter = parameters[i];
        if (i > 0) *at++ = ',';
        *at++ = '"';
        at = WriteEscaped(at, parameter.Key());
        at = WriteEscaped(at, parameter.Postfix());
        *at++ = '"';
        *at++ = ':';
        at = WriteValue(at, parameter.Value());
    }
    *at++ = '}';
    out.resize(static_cast<std::size_t>(at - out.data()));
}

}  // namespace analytics
