#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "progression/StringUtils.h"
#include "util/Errors.h"

namespace progression {
namespace {

/// The no-break space U+00A0 in UTF-8, spelled out so the tests do not lean on `CurrencySpace`.
const std::string Nbsp = "\xC2\xA0";

TEST(StringUtilsTest, DelimitersAreTheNoBreakSpace) {
    EXPECT_EQ(StringUtils::CurrencySpace, Nbsp);
    EXPECT_EQ(StringUtils::DefaultDigitDelimiter(), Nbsp);
    EXPECT_EQ(StringUtils::LEVELS_SIGNS[1], "K");
    EXPECT_EQ(StringUtils::LEVELS_SIGNS[4], "T");
}

TEST(StringUtilsTest, LongToStringFormatGroupsByThreeWithPlainSpaces) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1 000"},
        {-999, "-999"},
        {-1000, "-1 000"},
        {-20000, "-20 000"},
        {1234567, "1 234 567"},
        {std::numeric_limits<std::int64_t>::max(), "9 223 372 036 854 775 807"},
        {std::numeric_limits<std::int64_t>::min(), "-9 223 372 036 854 775 808"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(StringUtils::LongToStringFormat(value), text) << value;
    }
}

TEST(StringUtilsTest, ShortNumberFormatUsesTheThousandLetters) {
    struct Case {
        double Value;
        int Decimals;
        std::string Text;
    };
    const Case cases[] = {
        {0, 0, "0"},
        {999, 1, "999"},
        {-5000, 1, "-5 000"},      // negative numbers stay whole and grouped
        {999.5, 0, "1 000"},       // below 1000 rounds halves away from zero
        {1000, 0, "1K"},
        {1999, 0, "1K"},           // no decimals: cut down, not rounded
        {1500, 1, "1.5K"},
        {1250, 1, "1.2K"},         // halves go to the even decimal
        {1350, 1, "1.4K"},
        {2500000, 0, "2M"},
        {1234567, 2, "1.23M"},
        {1e9, 2, "1B"},
        {1.5e12, 0, "1500B"},      // billions are the last letter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtils::ShortNumberFormat(c.Value, c.Decimals), c.Text) << c.Value << " / " << c.Decimals;
    }
    EXPECT_THROW(StringUtils::ShortNumberFormat(1000, -1), util::ArgumentException);
    EXPECT_THROW(StringUtils::ShortNumberFormat(1000, 16), util::ArgumentException);
}

struct NumberFormatCase {
    double Value;
    int ResultLength;
    int MaxDigitsAfterDot;
    bool DotConsider;
    bool LetterConsider;
    bool SplitDecades;
    std::string Text;

    friend void PrintTo(const NumberFormatCase& c, std::ostream* os) {
        *os << c.Value << " in " << c.ResultLength << " -> " << c.Text;
    }
};

class NumberFormatTest : public ::testing::TestWithParam<NumberFormatCase> {};

TEST_P(NumberFormatTest, FitsTheLength) {
    const NumberFormatCase& c = GetParam();
    EXPECT_EQ(StringUtils::NumberFormat(c.Value, c.ResultLength, c.MaxDigitsAfterDot, c.DotConsider,
                                        c.LetterConsider, c.SplitDecades),
              c.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, NumberFormatTest,
    ::testing::Values(
        // Short enough: plain, or grouped when asked.
        NumberFormatCase{12345, 10, 2, true, true, false, "12345"},
        NumberFormatCase{12345, 10, 2, true, true, true, "12 345"},
        NumberFormatCase{12345, 5, 2, true, true, false, "12345"},
        NumberFormatCase{0, 1, 0, true, true, true, "0"},
        NumberFormatCase{-20000, 6, 0, true, true, true, "-20 000"},
        // The worked example: 1234.567 rounds to 1235, too long for 3; 1.235 rounds to 1.
        NumberFormatCase{1234567, 4, 0, true, true, false, "1M"},
        NumberFormatCase{-1234567, 4, 0, true, true, false, "-1M"},
        // Not counting the letter leaves room for four digits.
        NumberFormatCase{1234567, 4, 0, true, false, false, "1235K"},
        // Decimals only fit where the length leaves room, with or without the point counted.
        NumberFormatCase{12345, 4, 1, true, true, false, "12K"},
        NumberFormatCase{12345, 5, 1, true, true, false, "12345"},
        NumberFormatCase{123456, 5, 2, true, true, false, "123K"},
        NumberFormatCase{1234567, 6, 2, true, true, false, "1234K"},
        NumberFormatCase{1234567, 6, 2, false, true, false, "1234.5K"},
        NumberFormatCase{1234567, 7, 2, true, true, false, "1234567"},
        NumberFormatCase{1500000, 4, 1, false, true, false, "1.5M"},
        // Rounding at every step goes halves to even.
        NumberFormatCase{2500, 2, 0, true, true, false, "2K"},
        NumberFormatCase{3500, 2, 0, true, true, false, "4K"},
        NumberFormatCase{1e12, 3, 0, true, true, false, "1T"},
        // No length at all: the first level whose whole part is 0 ends the division.
        NumberFormatCase{5, 0, 3, true, true, false, "0K"},
        NumberFormatCase{0, 0, 0, true, true, false, "0K"},
        NumberFormatCase{1234, 0, 0, true, true, true, "0M"}));

TEST(StringUtilsTest, NumberFormatRejectsDecimalCountsARoundingCannotTake) {
    EXPECT_THROW(StringUtils::NumberFormat(1e6, 3, -1, true, true, false), util::ArgumentException);
    EXPECT_THROW(StringUtils::NumberFormat(1e6, 3, 16, true, true, false), util::ArgumentException);
}

TEST(StringUtilsTest, CurrencyFormatGivesTheCoinText) {
    const std::pair<std::string, std::string> cases[] = {
        {"0", "0"},
        {"999", "999"},
        {"1000", "1 000"},
        {"1500", "1 500"},
        {"1000000", "1 000 000"},
        {"-1", "-1"},
        {"-20000", "-20 000"},
        {"2147483647", "2 147 483 647"},
        {"-2147483648", "-2 147 483 648"},
        // A point within the first four characters leaves the text as it is.
        {"0.5", "0.5"},
        {"123.45", "123.45"},
        {"0.0", "0.0"},
        // A longer whole-number part is grouped with no-break spaces; the rest follows unchanged.
        {"1000.5", "1" + Nbsp + "000.5"},
        {"1234567.50", "1" + Nbsp + "234" + Nbsp + "567.50"},
        // The sign is no digit: it never stands alone in a group.
        {"-123.5", "-123.5"},
        {"-1234.5", "-1" + Nbsp + "234.5"},
    };
    for (const auto& [input, text] : cases) {
        EXPECT_EQ(StringUtils::CurrencyFormat(input), text) << input;
    }
}

TEST(StringUtilsTest, CurrencyFormatRejectsTextThatIsNoNumber) {
    for (const char* input : {"", "abc", "12a", " 12", "1,000"}) {
        EXPECT_THROW(StringUtils::CurrencyFormat(input), util::ArgumentException) << input;
    }
}

TEST(StringUtilsTest, DateFormatHoursMinutesSecundesPadsOnlyTheSeconds) {
    const std::pair<std::int64_t, std::string> cases[] = {
        {0, "0:00"},        {9, "0:09"},         {10, "0:10"},       {59, "0:59"},
        {65, "1:05"},       {3599, "59:59"},     {3600, "1:0:00"},   {3725, "1:2:05"},
        {86399, "23:59:59"}, {360000, "100:0:00"}, {-65, "-1:-5"},   {-3600, "-1:0:00"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(StringUtils::DateFormatHoursMinutesSecundes(seconds), text) << seconds;
    }
}

}  // namespace
}  // namespace progression
