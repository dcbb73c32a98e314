#include "analytics/AnalyticsJsonWriter.h"

#include <charconv>
#include <cstdint>
#include <type_traits>

#include "util/Errors.h"

namespace analytics {
namespace {

constexpr std::string_view Replacement = "\xEF\xBF\xBD";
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

void AppendEscape(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out.append("\\\"", 2); return;
        case '\\': out.append("\\\\", 2); return;
        case '\b': out.append("\\b", 2); return;
        case '\f': out.append("\\f", 2); return;
        case '\n': out.append("\\n", 2); return;
        case '\r': out.append("\\r", 2); return;
        case '\t': out.append("\\t", 2); return;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', HexDigits[c >> 4], HexDigits[c & 0xF]};
            out.append(escape, 6);
        }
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

template <class T>
void AppendInteger(std::string& out, T value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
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

void AppendValue(std::string& out, const AnalyticsValue& value) {
    std::visit(
        [&out](const auto& alternative) {
            using T = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, std::string>) {
                AnalyticsJsonWriter::AppendString(out, alternative);
            } else if constexpr (std::is_integral_v<T>) {
                AppendInteger(out, alternative);
            } else {
                out += '[';
                bool first = true;
                for (const auto& element : alternative) {
                    if (!first) out += ',';
                    first = false;
                    if constexpr (std::is_same_v<typename T::value_type, std::string>) {
                        AnalyticsJsonWriter::AppendString(out, element);
                    } else {
                        AppendInteger(out, element);
                    }
                }
                out += ']';
            }
        },
        value);
}

/// Appends the escaped bytes of `text` without quotes.
void AppendStringBody(std::string& out, std::string_view text) {
    std::size_t runStart = 0;
    std::size_t at = 0;
    const std::size_t size = text.size();
    while (at < size) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::uint8_t kind = Classes.table[c];
        if (kind == 0) {
            ++at;
            continue;
        }
        if (kind == 2) {
            const Sequence sequence = ReadSequence(text, at);
            if (!sequence.valid) {
                out.append(text.data() + runStart, at - runStart);
                out.append(Replacement);
                at += sequence.length;
                runStart = at;
                continue;
            }
            at += sequence.length;
            continue;
        }
        out.append(text.data() + runStart, at - runStart);
        AppendEscape(out, c);
        runStart = ++at;
    }
    out.append(text.data() + runStart, size - runStart);
}

}  // namespace

void AnalyticsJsonWriter::AppendString(std::string& out, std::string_view text) {
    out += '"';
    AppendStringBody(out, text);
    out += '"';
}

void AnalyticsJsonWriter::AppendEvent(std::string& out, const AnalyticsEventParameters& parameters) {
    out += '{';
    const std::size_t count = parameters.size();
    for (std::size_t i = 0; i < count; ++i) {
        const AnalyticsEventParameter& parameter = parameters[i];
        for (std::size_t j = 0; j < i; ++j) {
            if (SameName(parameters[j], parameter)) {
                throw util::ArgumentException(
                    "An item with the same key has already been added. Key: " + parameter.Key() + parameter.Postfix(),
                    "evt");
            }
        }
        if (i > 0) out += ',';
        out += '"';
        AppendStringBody(out, parameter.Key());
        AppendStringBody(out, parameter.Postfix());
        out.append("\":", 2);
        AppendValue(out, parameter.Value());
    }
    out += '}';
}

}  // namespace analytics
