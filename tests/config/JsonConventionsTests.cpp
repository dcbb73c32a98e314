/*
 * Checks how C++ values become JSON text and come back through JsonConventions and the converters
 * and codecs next to it. The probe records hand their members to a field list in Describe, and
 * that one list drives writing, reading and the paths in error messages. The tests move from
 * single values (booleans, enums, date-times, maps) to whole records and integer ranges. Most run
 * a table of texts with expected results, each row under a trace that names it on failure. Bad
 * input is expected to surface as JsonReadException, in several tests with its exact message.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/ChestsConfig.h"
#include "config/JsonConventions.h"
#include "support/IntegerRangeCases.h"

namespace config::testing {
namespace {

using namespace std::chrono_literals;
using engine::LocalDateTime;

// The values are negative in one place and leave a gap in another, so a position in the member
// table cannot pass for a value: Fog is entry 2 but has the value 3.
enum class Weather : std::int32_t { Rain = -1, Sun = 0, Fog = 3 };

// The parameter is used only for its type, so overloads for other enums can share the name. The
// order of the entries is visible to users: the error for an unknown name lists them as "Rain,
// Sun, Fog".
constexpr std::array<EnumMember<Weather>, 3> EnumMembers(Weather) {
    return {{{"Rain", Weather::Rain}, {"Sun", Weather::Sun}, {"Fog", Weather::Fog}}};
}

// Used in Sample both as an optional member and as a vector element, which gives the tests nested
// paths such as .Items[1].Count.
struct Inner {
    std::int32_t Count = 0;
    std::optional<std::string> Label;

    static void Describe(Fields<Inner>& fields) { fields.Field("Count", &Inner::Count).Field("Label", &Inner::Label); }
};

/// One field of every kind the conventions know.
struct Sample {
    bool Flag = false;
    std::int32_t Number = 0;
    float Ratio = 0.0f;
    std::optional<std::string> Name;
    // Starts at the member whose value is 0, so a fresh record writes the name "Sun" and not a
    // bare number.
    Weather Sky = Weather::Sun;
    LocalDateTime When{};
    // The optional keeps "absent" (written as null) apart from an empty list; Items below has no
    // such state and is written as [] when empty.
    std::optional<std::vector<std::int32_t>> Steps;
    std::optional<std::map<std::int32_t, std::string>> Phrases;
    std::optional<Inner> Nested;
    std::vector<Inner> Items;

    // The order of these calls is the order of the members in the written text, so moving one
    // changes the output that the tests compare as a whole string.
    static void Describe(Fields<Sample>& fields) {
        fields.Field("Flag", &Sample::Flag)
            .Field("Number", &Sample::Number)
            .Field("Ratio", &Sample::Ratio)
            .Field("Name", &Sample::Name)
            .Field("Sky", &Sample::Sky)
            .Field("When", &Sample::When)
            .Field("Steps", &Sample::Steps)
            .Field("Phrases", &Sample::Phrases)
            .Field("Nested", &Sample::Nested)
            .Field("Items", &Sample::Items);
    }
};

// Day plus ofDay is the UTC instant; the offset is stored beside it and not added here. For
// example 6h30 with an offset of 180 minutes is 09:30 local time. Building the time_point from
// nanoseconds without a cast needs a clock that ticks at least that finely.
LocalDateTime At(std::chrono::sys_days day, std::chrono::nanoseconds ofDay, std::chrono::minutes offset) {
    return {std::chrono::system_clock::time_point{day.time_since_epoch() + ofDay}, offset};
}

constexpr auto March1 = std::chrono::year{2026} / 3 / 1;

// Only the literal true, a number equal to one (1 or 1.0) and the exact text "1" read as true. The
// texts "true" and " 1" are false, and so is null, which is an error for integers and enums.
TEST(BoolConverterTest, ReadsTrueOnlyForTheTrueLiteralOrTheTextOne) {
    const struct {
        const char* json;
        bool expected;
    } cases[] = {
        {"true", true},     {"false", false},  {"1", true},       {"\"1\"", true},   {"1.0", true},
        {"0", false},       {"2", false},      {"-1", false},     {"1.5", false},    {"\"true\"", false},
        {"\"True\"", false}, {"\"0\"", false}, {"\"\"", false},   {"\" 1\"", false}, {"null", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(BoolConverter::ReadJson(JsonConventions::Parse(c.json)), c.expected);
        // Reads the same value as a record member, for example {"Flag":2}, to show that a field
        // follows the same rule as a direct call to the converter.
        const auto sample = JsonConventions::Deserialize<Sample>(std::string("{\"Flag\":") + c.json + "}");
        EXPECT_EQ(sample.Flag, c.expected);
    }
}

TEST(BoolConverterTest, NoValueIsFalseAndContainersAreErrors) {
    EXPECT_FALSE(BoolConverter::ReadJson(nullptr));
    EXPECT_THROW(BoolConverter::ReadJson(Json::array()), JsonReadException);
    EXPECT_THROW(BoolConverter::ReadJson(Json::object()), JsonReadException);
    // CanConvert judges the C++ target type, not the JSON: int is refused although the JSON number
    // 1 reads as true.
    EXPECT_TRUE(BoolConverter::CanConvert<bool>());
    EXPECT_TRUE(BoolConverter::CanConvert<const bool>());
    EXPECT_FALSE(BoolConverter::CanConvert<int>());
    EXPECT_FALSE(BoolConverter::CanConvert<std::string>());
    EXPECT_EQ(JsonConventions::Dump(BoolConverter::WriteJson(true)), "true");
    EXPECT_EQ(JsonConventions::Dump(BoolConverter::WriteJson(false)), "false");
}

// A named member is written by name even when it was read as a number: -1 becomes Rain and goes
// out as "Rain".
TEST(JsonEnumTest, ReadsNameOrNumberAndWritesName) {
    const struct {
        const char* json;
        Weather expected;
        const char* written;
    } cases[] = {
        {"\"Rain\"", Weather::Rain, "\"Rain\""}, {"-1", Weather::Rain, "\"Rain\""}, {"\"Fog\"", Weather::Fog, "\"Fog\""},
        {"3", Weather::Fog, "\"Fog\""},          {"0", Weather::Sun, "\"Sun\""},
        // A number that names no member is kept, and written back as that number.
        {"7", static_cast<Weather>(7), "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = JsonConventions::FromJson<Weather>(JsonConventions::Parse(c.json));
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(JsonConventions::Serialize(read), c.written);
    }
}

// Names are case-sensitive, and null is no value for an enum. 4294967296 is 2^32, which would
// become 0 and pass for Sun if it were cut to 32 bits, so the range has to be checked before
// narrowing.
TEST(JsonEnumTest, RejectsUnknownNamesOtherCasesAndOtherTypes) {
    for (const char* json : {"\"Snow\"", "\"rain\"", "1.5", "true", "null", "[]", "4294967296"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(JsonConventions::FromJson<Weather>(JsonConventions::Parse(json)), JsonReadException);
    }
    // EXPECT_THROW cannot look at the message, so the text is checked in a handler.
    try {
        JsonConventions::FromJson<Weather>(Json("Snow"));
        FAIL() << "no error";
    } catch (const JsonReadException& error) {
        EXPECT_STREQ(error.what(), "'Snow' is not one of: Rain, Sun, Fog");
    }
}

TEST(JsonDateTimeTest, WritesLocalTimeWithOffsetAndTrimmedFraction) {
    using std::chrono::minutes;
    // Local time is the UTC instant plus the offset. 3h on 1 March minus 330 minutes is 21:30 on
    // 28 February, as 2026 is no leap year; 22h on 31 December plus 120 minutes lands in 2027.
    // Trailing zeros of the fraction are dropped: 250ms gives .25, and a whole second gives no
    // fraction at all.
    const struct {
        LocalDateTime value;
        const char* text;
    } cases[] = {
        {At(std::chrono::sys_days{March1}, 6h + 30min + 5s, minutes{180}), "2026-03-01T09:30:05+03:00"},
        {At(std::chrono::sys_days{March1}, 6h + 30min + 5s + 250ms, minutes{180}), "2026-03-01T09:30:05.25+03:00"},
        {At(std::chrono::sys_days{March1}, 123456700ns, minutes{0}), "2026-03-01T00:00:00.1234567+00:00"},
        {At(std::chrono::sys_days{March1}, 100ns, minutes{0}), "2026-03-01T00:00:00.0000001+00:00"},
        {At(std::chrono::sys_days{March1}, 3h, minutes{-330}), "2026-02-28T21:30:00-05:30"},
        {At(std::chrono::sys_days{std::chrono::year{2026} / 12 / 31}, 22h + 1ms, minutes{120}),
         "2027-01-01T00:00:00.001+02:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonCodec<LocalDateTime>::Format(c.value), c.text);
        EXPECT_EQ(JsonConventions::Serialize(c.value), std::string("\"") + c.text + "\"");
        // Equality can hold because each value in the table is a whole multiple of 100 ns, the
        // smallest step that seven digits can carry.
        const auto back = JsonConventions::Deserialize<LocalDateTime>(JsonConventions::Serialize(c.value));
        EXPECT_EQ(back, c.value);
    }
}

TEST(JsonDateTimeTest, KeepsSevenFractionDigitsAndReadsOtherSuffixesAsOffsetZero) {
    // Digits after the seventh are cut, not rounded: 123456789 ns gives .1234567, where rounding
    // would give .1234568.
    const auto fine = At(std::chrono::sys_days{March1}, 123456789ns, std::chrono::minutes{60});
    EXPECT_EQ(JsonCodec<LocalDateTime>::Format(fine), "2026-03-01T01:00:00.1234567+01:00");

    const auto midnight = At(std::chrono::sys_days{March1}, 0ns, std::chrono::minutes{0});
    // Z and a missing suffix both mean offset zero; the time zone of the machine plays no part.
    EXPECT_EQ(JsonCodec<LocalDateTime>::Parse("2026-03-01T00:00:00Z"), midnight);
    EXPECT_EQ(JsonCodec<LocalDateTime>::Parse("2026-03-01T00:00:00"), midnight);
    EXPECT_EQ(JsonCodec<LocalDateTime>::Parse("2026-03-01T00:00:00.123456789+00:00"),
              At(std::chrono::sys_days{March1}, 123456700ns, std::chrono::minutes{0}));
    // The same instant written with another offset reads as the other local time.
    const auto east = JsonCodec<LocalDateTime>::Parse("2026-03-01T03:00:00+03:00");
    EXPECT_EQ(east.Utc, midnight.Utc);
    EXPECT_EQ(east.UtcOffset, std::chrono::minutes{180});
}

// Shape and ranges are both strict: two-digit months, a T between date and time, hours up to 23,
// digits after the point, a colon in the offset and nothing after it. 30 February has the right
// shape and still fails, because the day must exist in its month.
TEST(JsonDateTimeTest, RejectsTextsThatAreNoDateTime) {
    for (const char* text : {"2026-02-30T00:00:00Z", "2026-1-01T00:00:00Z", "2026-01-01 00:00:00", "2026-01-01T24:00:00",
                             "2026-01-01T00:60:00", "2026-01-01T00:00:00.", "2026-01-01T00:00:00+0300",
                             "2026-01-01T00:00:00+03:00x", "0000-01-01T00:00:00", "2026-01-01", ""}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(JsonCodec<LocalDateTime>::Parse(text), JsonReadException);
    }
    EXPECT_THROW(JsonConventions::FromJson<LocalDateTime>(Json(5)), JsonReadException);
}

// A signed 64-bit count of nanoseconds reaches about 292 years either side of 1970, roughly 1677
// to 2262. Years 1600 and 2300 would overflow it and come back as some other date, so they must be
// refused; 1700 is still inside.
TEST(JsonDateTimeTest, TimesOutsideTheClockRangeAreRejected) {
    for (const char* text : {"1600-01-01T00:00:00+00:00", "2300-01-01T00:00:00Z", "0001-01-01T00:00:00"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(JsonCodec<LocalDateTime>::Parse(text), JsonReadException);
    }
    // An instant before 1970 is a negative count, so the whole seconds must be rounded towards the
    // past. Rounding towards zero would leave a negative half second and print the wrong second.
    const char* early = "1700-06-15T08:00:00.5-01:00";
    EXPECT_EQ(JsonCodec<LocalDateTime>::Format(JsonCodec<LocalDateTime>::Parse(early)), early);
}

// Members come out in numeric order, -3, 2, 10, as the map sorts its integer keys; sorted as text,
// "10" would come before "2". The order of the input has no effect on reading.
TEST(JsonMapTest, IntegerKeysAreDecimalMemberNames) {
    const std::map<std::int32_t, std::string> phrases{{10, "ten"}, {2, "two"}, {-3, "minus three"}};
    EXPECT_EQ(JsonConventions::Serialize(phrases), R"({"-3":"minus three","2":"two","10":"ten"})");

    const auto read = JsonConventions::Deserialize<std::map<std::int32_t, std::string>>(R"({"5":"fifth","1":"first"})");
    EXPECT_EQ(read, (std::map<std::int32_t, std::string>{{1, "first"}, {5, "fifth"}}));
}

// The whole member name must be an integer that fits the key type: a leading space, a fraction or
// an empty name fails, and 4294967296 must not wrap to 0. The last two rows fail for other
// reasons, a value of the wrong type and an array in place of an object.
TEST(JsonMapTest, RejectsMemberNamesThatAreNoInteger) {
    for (const char* json : {R"({"x":"a"})", R"({"1.5":"a"})", R"({"":"a"})", R"({" 1":"a"})", R"({"4294967296":"a"})",
                             R"({"1":5})", R"(["a"])"}) {
        SCOPED_TRACE(json);
        // The extra parentheses keep the comma in the template arguments from splitting the
        // macro's arguments.
        EXPECT_THROW((JsonConventions::Deserialize<std::map<std::int32_t, std::string>>(json)), JsonReadException);
    }
}

TEST(JsonRecordTest, WritesEveryFieldCompactlyInDeclaredOrder) {
    Sample sample;
    sample.Flag = true;
    sample.Number = -42;
    sample.Ratio = 0.1f;
    sample.Name = "Ann \"A\"";
    sample.Sky = Weather::Fog;
    sample.When = At(std::chrono::sys_days{March1}, 12h, std::chrono::minutes{0});
    sample.Steps = std::vector<std::int32_t>{1, 2};
    sample.Phrases = std::map<std::int32_t, std::string>{{1, "a"}};
    sample.Nested = Inner{3, std::nullopt};
    sample.Items = {Inner{1, "x"}};

    const std::string text = JsonConventions::Serialize(sample);
    EXPECT_EQ(text,
              R"({"Flag":true,"Number":-42,"Ratio":0.1,"Name":"Ann \"A\"","Sky":"Fog","When":"2026-03-01T12:00:00+00:00",)"
              R"("Steps":[1,2],"Phrases":{"1":"a"},"Nested":{"Count":3,"Label":null},"Items":[{"Count":1,"Label":"x"}]})");

    // Sample defines no comparison, so writing it a second time and comparing the texts stands in
    // for comparing all members.
    const auto back = JsonConventions::Deserialize<Sample>(text);
    EXPECT_EQ(JsonConventions::Serialize(back), text);
    EXPECT_EQ(back.Ratio, 0.1f);
    EXPECT_EQ(back.Name, "Ann \"A\"");
    ASSERT_TRUE(back.Nested.has_value());
    EXPECT_FALSE(back.Nested->Label.has_value());
}

TEST(JsonRecordTest, AFreshRecordIsZeroAndAbsent) {
    EXPECT_EQ(JsonConventions::Serialize(Sample{}),
              R"({"Flag":false,"Number":0,"Ratio":0.0,"Name":null,"Sky":"Sun","When":"1970-01-01T00:00:00+00:00",)"
              R"("Steps":null,"Phrases":null,"Nested":null,"Items":[]})");
}

// Deserialize fills a fresh record, so what the text leaves out has its default. An object for
// Nested makes it present even though its only member is unknown, which leaves Count at 0.
TEST(JsonRecordTest, UnknownMembersAreIgnoredAndMissingOnesKeepTheirValue) {
    const auto read = JsonConventions::Deserialize<Sample>(R"({"Number":7,"Colour":"red","Nested":{"Extra":[1,{}]}})");
    EXPECT_EQ(read.Number, 7);
    EXPECT_FALSE(read.Flag);
    EXPECT_EQ(read.Ratio, 0.0f);
    EXPECT_FALSE(read.Name.has_value());
    EXPECT_FALSE(read.Steps.has_value());
    EXPECT_FALSE(read.Phrases.has_value());
    ASSERT_TRUE(read.Nested.has_value());
    EXPECT_EQ(read.Nested->Count, 0);

    Sample existing;
    existing.Name = "kept";
    existing.Number = 1;
    existing.Steps = std::vector<std::int32_t>{9, 9, 9};
    // Populate touches only the members it finds in the text. A list is replaced as a whole: {9,
    // 9, 9} becomes {4}, with nothing appended or merged.
    JsonConventions::Populate(R"({"Number":2,"Steps":[4]})", existing);
    EXPECT_EQ(existing.Name, "kept");
    EXPECT_EQ(existing.Number, 2);
    EXPECT_EQ(existing.Steps, (std::vector<std::int32_t>{4}));
}

// Null is not the same as a missing member: here it clears the old value, while a missing member
// leaves it alone.
TEST(JsonRecordTest, NullMakesAValueAbsent) {
    Sample existing;
    existing.Name = "gone";
    existing.Steps = std::vector<std::int32_t>{1};
    existing.Nested = Inner{};
    JsonConventions::Populate(R"({"Name":null,"Steps":null,"Nested":null})", existing);
    EXPECT_FALSE(existing.Name.has_value());
    EXPECT_FALSE(existing.Steps.has_value());
    EXPECT_FALSE(existing.Nested.has_value());
}

// The path adds a dot before a member name or map key and a zero-based index in brackets for an
// array element. At the root the path is empty, so the last message has no prefix. 2147483648 is
// one more than a 32-bit signed integer can hold.
TEST(JsonRecordTest, WrongJsonTypesFailWithThePathOfTheValue) {
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"Number":"5"})", ".Number: expected an integer, got string"},
        {R"({"Number":1.5})", ".Number: expected an integer, got number"},
        {R"({"Number":null})", ".Number: expected an integer, got null"},
        {R"({"Number":2147483648})", ".Number: the integer 2147483648 is out of range"},
        {R"({"Ratio":"fast"})", ".Ratio: expected a number, got string"},
        {R"({"Name":5})", ".Name: expected a string, got number"},
        {R"({"Steps":{}})", ".Steps: expected an array, got object"},
        {R"({"Items":[{"Count":1},{"Count":true}]})", ".Items[1].Count: expected an integer, got boolean"},
        {R"({"Items":[null]})", ".Items[0]: expected an object, got null"},
        {R"({"Phrases":{"2":[]}})", ".Phrases.2: expected a string, got array"},
        {R"([1])", "expected an object, got array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            (void)JsonConventions::Deserialize<Sample>(c.json);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const JsonReadException& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

/// One field of every integer width.
struct Widths {
    // These names must match the Field texts of the shared range cases. An unknown member is
    // ignored on reading, so a mismatch would show up only when the written value is looked up.
    std::int8_t I8 = 0;
    std::uint8_t U8 = 0;
    std::int16_t I16 = 0;
    std::uint16_t U16 = 0;
    std::int32_t I32 = 0;
    std::uint32_t U32 = 0;
    std::int64_t I64 = 0;
    std::uint64_t U64 = 0;

    static void Describe(Fields<Widths>& fields) {
        fields.Field("I8", &Widths::I8)
            .Field("U8", &Widths::U8)
            .Field("I16", &Widths::I16)
            .Field("U16", &Widths::U16)
            .Field("I32", &Widths::I32)
            .Field("U32", &Widths::U32)
            .Field("I64", &Widths::I64)
            .Field("U64", &Widths::U64);
    }
};

TEST(JsonRecordTest, EveryIntegerWidthTakesItsWholeRangeAndRefusesTheRestNamingTheField) {
    for (const auto& c : testsupport::IntegerRangeCases()) {
        SCOPED_TRACE(c.Field + " = " + c.Literal);
        const std::string text = "{\"" + c.Field + "\":" + c.Literal + "}";
        if (c.Fits) {
            // Comparing the written text with the literal exposes a value that was wrapped or cut
            // on the way in, since it would print as another number.
            const Json written = JsonConventions::ToJson(JsonConventions::Deserialize<Widths>(text));
            EXPECT_EQ(written.at(c.Field).dump(), c.Literal) << "read and written back whole";
            continue;
        }
        // Two refusals are possible. A literal the parser holds as an integer is out of range; one
        // with a fraction, or beyond 64 bits such as 18446744073709551616, is parsed as a
        // floating-point number and reported as "got number".
        const bool integer = Json::parse(c.Literal).is_number_integer();
        const std::string reason = integer ? "the integer " + c.Literal + " is out of range" : "expected an integer, got number";
        try {
            (void)JsonConventions::Deserialize<Widths>(text);
            ADD_FAILURE() << "no error";
        } catch (const JsonReadException& error) {
            EXPECT_EQ(std::string(error.what()), "." + c.Field + ": " + reason);
        }
    }
    // Repeats the check on a real configuration record. 9223372036854775808 is 2^63, one above the
    // signed 64-bit maximum, but it fits in unsigned 64 bits, so the parser keeps it as an integer
    // and the message speaks of range.
    try {
        (void)JsonConventions::Deserialize<ChestsConfig>(R"({"MinCoins":1,"MaxCoins":9223372036854775808})");
        ADD_FAILURE() << "no error";
    } catch (const JsonReadException& error) {
        EXPECT_STREQ(error.what(), ".MaxCoins: the integer 9223372036854775808 is out of range");
    }
}

// Parser failures must arrive as JsonReadException too, so callers need to catch only one type.
// "{} {}" fails because nothing may follow the first value.
TEST(JsonRecordTest, TextThatIsNoJsonFails) {
    // A number too large for a double is no JSON the reader takes either.
    for (const char* text : {"", "{", "{\"Number\":}", "not json", "{} {}", "{\"Number\":1e999}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)JsonConventions::Deserialize<Sample>(text), JsonReadException);
    }
}

// The text is the shortest that reads back as the same float. Widened to double first, 0.1f would
// print as 0.10000000149011612. A whole number keeps its ".0".
TEST(JsonRecordTest, FloatsAreWrittenInTheirShortestForm) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.1f, "0.1"}, {2.0f, "2.0"}, {-1.25f, "-1.25"}, {3.3f, "3.3"}, {1e-7f, "1e-07"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JsonConventions::Serialize(c.value), c.text);
        EXPECT_EQ(JsonConventions::Deserialize<float>(c.text), c.value);
    }
}

}  // namespace
}  // namespace config::testing
