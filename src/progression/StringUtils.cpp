#include "progression/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "util/Errors.h"

namespace progression {

namespace {

/// The plain space between digit groups of the whole-number formats.
constexpr std::string_view GroupSeparator = " ";

/// Largest decimal count the rounding accepts; beyond it a double has no more digits to keep.
constexpr int MaxRoundingDigits = 15;

/// `digits` (an optional "-" then decimal digits) with the digits grouped by three from the right.
std::string GroupDigits(std::string_view digits, std::string_view separator) {
    std::string result;
    if (!digits.empty() && digits.front() == '-') {
        result.push_back('-');
        digits.remove_prefix(1);
    }
    const std::size_t leading = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (i == leading || (i > leading && (i - leading) % 3 == 0))) result.append(separator);
        result.push_back(digits[i]);
    }
    return result;
}

/// The shortest text that reads back as `value`: plain decimals, or "d.dddE+XX" when the decimal
/// exponent is 15 or more or below -5; "NaN", "Infinity" and "-Infinity" for the special values.
std::string DefaultForm(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)error;  // 64 characters hold every double
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

    std::string sign;
    if (mantissa.front() == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    if (digits == "0") return sign + "0";

    if (exponent >= 15 || exponent < -5) {
        std::string result = sign + digits.substr(0, 1);
        if (digits.size() > 1) result += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        result += exponent < 0 ? "E-" : "E+";
        if (magnitude < 10) result += "0";
        return result + std::to_string(magnitude);
    }
    if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= wholeDigits) return sign + digits + std::string(wholeDigits - digits.size(), '0');
    return sign + digits.substr(0, wholeDigits) + "." + digits.substr(wholeDigits);
}

/// `value` rounded to a whole number (halves away from zero) with its digits grouped by three,
/// groups separated by a plain space; a value that rounds to zero is "0".
std::string GroupedWhole(double value) {
    if (!std::isfinite(value)) return DefaultForm(value);
    const double rounded = std::round(value);
    if (rounded == 0.0) return "0";
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 0);
    (void)error;  // 400 characters hold every double's whole digits
    return GroupDigits(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), GroupSeparator);
}

void CheckDigits(int digits, const char* paramName) {
    if (digits < 0 || digits > MaxRoundingDigits) {
        throw util::ArgumentException("The number of decimals must be 0 to 15", paramName);
    }
}

/// `value` rounded to `digits` decimals, ties to even.
double RoundToEven(double value, int digits) {
    if (!std::isfinite(value)) return value;
    if (digits == 0) return std::nearbyint(value);
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    if (!std::isfinite(scaled) || std::abs(scaled) >= 1e16) return value;  // no decimals left to round
    return std::nearbyint(scaled) / scale;
}

}  // namespace

const std::string StringUtils::CurrencySpace = "\u00A0";

std::string StringUtils::DefaultDigitDelimiter() { return std::string("\u00A0"); }

std::string StringUtils::LongToStringFormat(std::int64_t value) {
    return GroupDigits(std::to_string(value), GroupSeparator);
}

std::string StringUtils::ShortNumberFormat(double value, int afrerDot) {
    CheckDigits(afrerDot, "afrerDot");
    if (!(value >= 1000.0)) return GroupedWhole(value);  // below 1000, and NaN
    std::string_view letter = "K";
    value /= 1000.0;
    if (value >= 1000.0) {
        value /= 1000.0;
        letter = "M";
        if (value >= 1000.0) {
            value /= 1000.0;
            letter = "B";
        }
    }
    value = afrerDot != 0 ? RoundToEven(value, afrerDot) : std::trunc(value);
    return DefaultForm(value) + std::string(letter);
}

std::string StringUtils::NumberFormat(double value, int resultLength, int maxDigitsAfterDot, bool dotConsider,
                                      bool letterConsider, bool splitDecades) {
    CheckDigits(maxDigitsAfterDot, "maxDigitsAfterDot");
    const std::string plain = DefaultForm(value);
    if (resultLength > 0 && plain.size() <= static_cast<std::size_t>(resultLength)) {
        return splitDecades ? GroupedWhole(value) : plain;
    }

    const std::string sign = value < 0 ? "-" : "";
    const long long limit = static_cast<long long>(resultLength) - (letterConsider ? 1 : 0);
    double rest = std::abs(value);
    int level = 1;
    std::string whole;
    for (;;) {
        rest = RoundToEven(rest / 1000.0, maxDigitsAfterDot);
        whole = DefaultForm(std::trunc(rest));
        // A whole part of 0 (or a value that is not finite) gets no shorter by dividing further.
        if (static_cast<long long>(whole.size()) <= limit || whole == "0" || !std::isfinite(rest)) break;
        ++level;
    }

    std::string text = DefaultForm(rest);
    const std::size_t point = text.find('.');
    if (point != std::string::npos && text.find('E') == std::string::npos) {
        const long long room = limit - static_cast<long long>(whole.size()) - (dotConsider ? 1 : 0);
        const long long kept = std::min<long long>(maxDigitsAfterDot, room);
        text = kept > 0 ? text.substr(0, point + 1 + static_cast<std::size_t>(kept)) : text.substr(0, point);
    }
    const std::string_view letter = level >= 0 && level < LEVELS_SIGNS_COUNT ? LEVELS_SIGNS[level] : "";
    return sign + text + std::string(letter);
}

std::string StringUtils::CurrencyFormat(std::string_view input) {
    const std::string text(input);
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw util::ArgumentException("The coin text needs a number, not \"" + text + "\"", "input");
    }
    const std::size_t dot = text.find('.');
    if (number != 0.0 && dot == std::string::npos) {
        return NumberFormat(number, 2147483647, 0, true, true, true);
    }
    if (dot != std::string::npos && dot < 4) return text;
    const std::string_view whole = std::string_view(text).substr(0, dot);
    const std::string_view rest = dot == std::string::npos ? std::string_view() : std::string_view(text).substr(dot);
    return GroupDigits(whole, CurrencySpace) + std::string(rest);
}

std::string StringUtils::DateFormatHoursMinutesSecundes(std::int64_t seconds) {
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds / 60 - hours * 60;
    const std::string secondsText = TimeFormat(seconds % 60);
    if (seconds >= 3600 || seconds <= -3600) {
        return std::to_string(hours) + ":" + std::to_string(minutes) + ":" + secondsText;
    }
    return std::to_string(minutes) + ":" + secondsText;
}

std::string StringUtils::TimeFormat(std::int64_t value) {
    return value >= 0 && value <= 9 ? "0" + std::to_string(value) : std::to_string(value);
}

}  // namespace progression
