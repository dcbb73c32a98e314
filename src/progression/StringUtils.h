#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace progression {

/// Texts of numbers and times for the screens, in UTF-8. Numbers are written the
/// culture-independent way ("." as the decimal point); where digits are grouped by three the
/// groups are separated by a plain space, except in `CurrencyFormat` of a text with a long
/// whole-number part, which separates them with `CurrencySpace`.
class StringUtils {
public:
    /// The no-break space U+00A0, in UTF-8.
    static const std::string CurrencySpace;
    /// The letters of the thousand levels: none, thousands, millions, billions, trillions.
    static constexpr std::array<std::string_view, 5> LEVELS_SIGNS{"", "K", "M", "B", "T"};
    /// The number of level letters.
    static constexpr int LEVELS_SIGNS_COUNT = 5;

    /// A new one-character text holding the no-break space U+00A0.
    static std::string DefaultDigitDelimiter();

    /// `value` as a whole number with its digits grouped by three, groups separated by a plain
    /// space: 1234567 gives "1 234 567", -20000 gives "-20 000".
    static std::string LongToStringFormat(std::int64_t value);

    /// A short form with a thousand letter: below 1000 the grouped whole number; else the value
    /// in thousands ("K"), millions ("M") or billions ("B"), rounded to `afrerDot` decimals
    /// (ties to even) or, when `afrerDot` is 0, cut down to a whole number. 1500 with 1 decimal
    /// gives "1.5K". Raises `util::ArgumentException` when `afrerDot` is outside 0 to 15.
    static std::string ShortNumberFormat(double value, int afrerDot);

    /// `value` in at most about `resultLength` characters. A value whose plain form is short
    /// enough is written plainly (grouped by three when `splitDecades`); a longer one (or any,
    /// when `resultLength` is not positive) is divided by 1000 until its whole part fits, rounded
    /// to `maxDigitsAfterDot` decimals (ties to even) at every step, and gets the level letter.
    /// `letterConsider` and `dotConsider` count the letter and the point into the length. For
    /// example 1234567 in 4 characters with no decimals and the letter counted gives "1M".
    /// Raises `util::ArgumentException` when `maxDigitsAfterDot` is outside 0 to 15.
    static std::string NumberFormat(double value, int resultLength, int maxDigitsAfterDot, bool dotConsider,
                                    bool letterConsider, bool splitDecades);

    /// The coin text of a number given as text ("." as the decimal point): a whole number other
    /// than 0 with its digits grouped by three and plain spaces ("1000" gives "1 000", "-20000"
    /// gives "-20 000"); "0" and a text whose point comes within its first four characters stay
    /// as they are; a longer whole-number part before a point has its digits grouped by
    /// `CurrencySpace`. Raises `util::ArgumentException` when `input` is no number.
    static std::string CurrencyFormat(std::string_view input);

    /// A time of `seconds` as "h:m:ss" when it is an hour or more either way, else "m:ss";
    /// minutes are not padded, seconds are padded to two digits when 0 to 9 (3725 gives
    /// "1:2:05", 65 gives "1:05", 0 gives "0:00").
    static std::string DateFormatHoursMinutesSecundes(std::int64_t seconds);

private:
    /// `value` in decimal, with a leading "0" when it is 0 to 9.
    static std::string TimeFormat(std::int64_t value);
};

}  // namespace progression
