/*
 * Turns an event's parameters into one JSON object, appended to a string the caller owns. Each
 * parameter's name is first compared with those already written; then its key and postfix go out
 * inside one pair of quotes, followed by the value according to the type it holds. Names and
 * string values share one escaping routine, which copies runs of plain bytes whole and breaks a
 * run just for a byte that needs an escape or a replacement. A table filled at compile time sorts
 * the bytes.
 */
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
        // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop
        // would never end.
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

bool IsContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

/// The length of the well-formed UTF-8 sequence at `text[at]` (a byte of 0x80 or more), or 0
/// when none starts there.
std::size_t SequenceLength(std::string_view text, std::size_t at) noexcept {
    // Reads without a bounds check, so `left` has to be tested before any byte after the lead. The
    // cast keeps bytes of 0x80 and more from turning negative where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    const std::size_t left = text.size() - at;
    // The range starts at 0xC2 because 0xC0 and 0xC1 could only begin overlong forms. A lead byte
    // at the very end has `left` 1 and gives 0 before byte(1) is read.
    if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && IsContinuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(byte(1)) || !IsContinuation(byte(2))) return 0;
        // The smallest valid form here is E0 A0 80, U+0800; E0 9F BF would be U+07FF, which fits
        // in two bytes. Likewise ED A0 80 would be U+D800, the first surrogate.
        if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
        if (lead == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(byte(1)) || !IsContinuation(byte(2)) || !IsContinuation(byte(3))) return 0;
        // F0 90 80 80 is U+10000, the first code point that needs four bytes, and F4 8F BF BF is
        // U+10FFFF, the last one there is.
        if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
        if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
        return 4;
    }
    return 0;
}

template <class T>
void AppendInteger(std::string& out, T value) {
    // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so the conversion
    // cannot run out of room and its error code needs no test.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

/// Whether the names key + postfix of `a` and of `b` are the same text.
bool SameName(const AnalyticsEventParameter& a, const AnalyticsEventParameter& b) noexcept {
    const std::string_view aKey = a.Key(), aPostfix = a.Postfix(), bKey = b.Key(), bPostfix = b.Postfix();
    // Equal totals also guarantee that the shorter key's postfix has at least `overlap`
    // characters, so the `substr` calls below cannot throw out of this noexcept function.
    if (aKey.size() + aPostfix.size() != bKey.size() + bPostfix.size()) return false;
    if (aKey.size() == bKey.size()) return aKey == bKey && aPostfix == bPostfix;
    // One key is longer: it takes in the start of the other's postfix.
    const bool aLonger = aKey.size() > bKey.size();
    const std::string_view longKey = aLonger ? aKey : bKey, shortKey = aLonger ? bKey : aKey;
    const std::string_view longPostfix = aLonger ? aPostfix : bPostfix, shortPostfix = aLonger ? bPostfix : aPostfix;
    const std::size_t overlap = longKey.size() - shortKey.size();
    // Compares the joined names piece by piece without building them. Key "x/ui8" with an empty
    // postfix against key "x" with "/ui8": `overlap` is 4, "x" matches, "/ui8" matches, and the
    // two empty rests match, so the names are the same.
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
                // Whatever is neither a string nor an integer is treated as a container of strings
                // or integers. An empty one gives "[]".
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
    // `runStart` marks the first byte not yet copied. For a"b the quote at 1 flushes "a", its
    // escape is appended, `runStart` becomes 2, and the final append copies "b".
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
            // A well-formed sequence stays in the current run. With length 0 just this one byte is
            // replaced and the next is examined afresh, so the cut-off pair E2 82 becomes two
            // replacement characters.
            const std::size_t length = SequenceLength(text, at);
            if (length > 0) {
                at += length;
                continue;
            }
        }
        out.append(text.data() + runStart, at - runStart);
        if (kind == 1) {
            AppendEscape(out, c);
        } else {
            out.append(Replacement);
        }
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
        // Every earlier name is compared, so the work grows with the square of the parameter
        // count, but no set of names has to be allocated.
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
