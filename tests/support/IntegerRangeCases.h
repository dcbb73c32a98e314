#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace testsupport {

/// One value for an integer field, as JSON text, and whether the field's type holds it.
struct IntegerRangeCase {
    /// The field: "I8", "U8", "I16", "U16", "I32", "U32", "I64" or "U64".
    std::string Field;
    /// The value as JSON text.
    std::string Literal;
    /// Whether the field's type holds the value.
    bool Fits;
};

namespace detail {

/// Wide enough for one past both ends of every 64-bit integer.
__extension__ typedef __int128 Wide;

/// The decimal text of `value`.
inline std::string Decimal(Wide value) {
    if (value == 0) return "0";
    const bool negative = value < 0;
    std::string digits;
    for (; value != 0; value /= 10) {
        const int digit = static_cast<int>(value % 10);
        digits.insert(digits.begin(), static_cast<char>('0' + (negative ? -digit : digit)));
    }
    return negative ? "-" + digits : digits;
}

template <class T>
void AddRangeCases(std::vector<IntegerRangeCase>& cases, const std::string& field) {
    const Wide min = std::numeric_limits<T>::min();
    const Wide max = std::numeric_limits<T>::max();
    for (const Wide value : {min, min + 1, max - 1, max}) cases.push_back({field, Decimal(value), true});
    cases.push_back({field, Decimal(min - 1), false});
    cases.push_back({field, Decimal(max + 1), false});
    // Above int64's maximum: a JSON number that only an unsigned 64-bit integer holds.
    cases.push_back({field, "9223372036854775808", max >= Wide{9223372036854775807} + 1});
}

}  // namespace detail

/// For every integer width, signed and unsigned: both ends and the values next to them (which
/// fit), the values just outside both ends, and 9223372036854775808. Beyond 64 bits (one below
/// int64's minimum, one above uint64's maximum) JSON readers see a floating-point number.
inline std::vector<IntegerRangeCase> IntegerRangeCases() {
    std::vector<IntegerRangeCase> cases;
    detail::AddRangeCases<std::int8_t>(cases, "I8");
    detail::AddRangeCases<std::uint8_t>(cases, "U8");
    detail::AddRangeCases<std::int16_t>(cases, "I16");
    detail::AddRangeCases<std::uint16_t>(cases, "U16");
    detail::AddRangeCases<std::int32_t>(cases, "I32");
    detail::AddRangeCases<std::uint32_t>(cases, "U32");
    detail::AddRangeCases<std::int64_t>(cases, "I64");
    detail::AddRangeCases<std::uint64_t>(cases, "U64");
    return cases;
}

}  // namespace testsupport
