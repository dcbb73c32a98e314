/*
 * Checks the JSON text that AnalyticsJsonWriter appends for single strings and for whole events.
 * Strings go in through Written, events through Parameters and then Object, and both start from an
 * empty buffer. Valid text and whole events are compared byte for byte, while ill-formed UTF-8 is
 * compared only after parsing, which leaves open how a replacement character is spelled in the
 * output. Text is tried at short lengths and at lengths where the writer measures first, and the
 * last test covers events whose member names collide.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analytics/AnalyticsJsonWriter.h"
#include "tasks/TaskTestSupport.h"
#include "util/Errors.h"

// The wire form of events, read back with nlohmann_json: what it parses must be what was written.

namespace analytics {
namespace {

using tasks::testing::ArgumentErrorOf;
using tasks::testing::Raised;

// AppendString adds to the end of its buffer, so starting from an empty one makes the result
// exactly the quoted literal.
std::string Written(std::string_view text) {
    std::string out;
    AnalyticsJsonWriter::AppendString(out, text);
    return out;
}

std::string Object(const AnalyticsEventParameters& parameters) {
    std::string out;
    AnalyticsJsonWriter::AppendEvent(out, parameters);
    return out;
}

// Takes the list by value so that its parameters can be moved out; their order becomes the order
// of the JSON members. Append has to accept colliding names, because the test for those builds its
// event here, outside Raised, and expects the refusal from AppendEvent.
AnalyticsEventParameters Parameters(std::vector<AnalyticsEventParameter> list) {
    AnalyticsEventParameters parameters;
    for (AnalyticsEventParameter& parameter : list) parameters.Append(std::move(parameter));
    return parameters;
}

TEST(AnalyticsJsonWriter, ValidTextIsWrittenAsNlohmannWritesIt) {
    std::string controls;
    for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
    // The explicit length 10 keeps the NUL in the fifth text: 3 + 1 + 6 bytes. Built from the bare
    // literal, the string would end after "nul".
    const std::vector<std::string> texts{
        "",
        "plain",
        "quote \" and backslash \\ and slash /",
        controls,
        std::string("nul\0inside", 10),
        "\x7F delete",
        "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81 \xEF\xBF\xBF \xF4\x8F\xBF\xBF",  // 2, 3 and 4 bytes, the last
                                                                                          // code point
        "\xE2\x80\xA8 line separators \xE2\x80\xA9",
    };
    for (const std::string& text : texts) {
        // dump() throws on ill-formed UTF-8 unless told otherwise, so the list above may hold
        // valid text only.
        SCOPED_TRACE(nlohmann::json(text).dump());
        const std::string written = Written(text);
        EXPECT_EQ(written, nlohmann::json(text).dump());
        EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), text);
    }
}

TEST(AnalyticsJsonWriter, InvalidUtf8BecomesReplacementCharacters) {
    // U+FFFD in UTF-8, the character that stands in for bytes that cannot be decoded.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string in, out;
    };
    // The number of replacements follows from how far a sequence could still have become a
    // character. E2 82 is a proper start of a three-byte character, so the pair gives one. In E0
    // 80 AF the 80 may not follow E0, so the sequence breaks at once and each of the three bytes
    // gives its own.
    const std::vector<Case> cases{
        {"a stray continuation byte", "a\x80z", "a" + r + "z"},
        {"a lead byte at the end", "a\xC3", "a" + r},
        {"a truncated character before ASCII", "\xE2\x82z", r + "z"},
        {"a truncated four-byte character", "\xF0\x9F\x8F", r},
        {"an overlong two-byte form", "\xC0\xAF", r + r},
        {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"an overlong four-byte form", "\xF0\x80\x80\xAF", r + r + r + r},
        {"a surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"bytes that start nothing", "\xF5\xFF\xFE", r + r + r},
        {"good text around bad bytes", "\xC3\xA9\xFF\"\xC3\xA9", "\xC3\xA9" + r + "\"\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = Written(c.in);
        // parse() itself rejects ill-formed UTF-8, so getting past it already shows that no bad
        // byte was copied through.
        EXPECT_EQ(nlohmann::json::parse(written).get<std::string>(), c.out);
    }
}

TEST(AnalyticsJsonWriter, LongTextIsWrittenWhole) {
    // Long text is measured rather than given room for its worst case: every kind of byte, past
    // the length where that starts.
    std::string text;
    while (text.size() < 20000) text += "plain \" \x01 \xC3\xA9 \xFF \xE2\x82 ";
    // Indent -1 asks for compact output and false leaves non-ASCII text unescaped; the replace
    // handler puts U+FFFD where the default would throw.
    const std::string expected = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string written = Written(text);
    EXPECT_EQ(nlohmann::json::parse(written), nlohmann::json::parse(expected));
    // The short number after the long text shows that the writer carries on correctly once the
    // measured string is done.
    auto parameters = Parameters({{"descr", text, "/longs"}, {"n", std::int32_t{1}, ""}});
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(Object(parameters));
    EXPECT_EQ(object["descr/longs"], nlohmann::json::parse(expected));
    EXPECT_EQ(object["n"], 1);
}

TEST(AnalyticsJsonWriter, RandomBytesAlwaysGiveJsonThatReadsBack) {
    // A fixed seed gives the same bytes on each run, so a failing round can be reproduced.
    std::mt19937 random(20261224);
    std::uniform_int_distribution<int> length(0, 40);  // short text, with its worst-case room
    std::uniform_int_distribution<int> byte(0, 255);
    // Rounds 0, 100, ... 2900 take the 5000-byte size, which makes 30 long texts among the 3000.
    for (int round = 0; round < 3000; ++round) {
        // Now and then a text long enough to be measured.
        const std::size_t size = round % 100 == 0 ? 5000 : static_cast<std::size_t>(length(random));
        std::string text(size, '\0');
        for (char& c : text) c = static_cast<char>(byte(random));
        const std::string written = Written(text);
        nlohmann::json parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(written)) << nlohmann::json(written).dump();
        // Valid text comes back unchanged; the rest matches what nlohmann itself makes of it.
        const std::string expected =
            nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        EXPECT_EQ(parsed.get<std::string>(), nlohmann::json::parse(expected).get<std::string>());
    }
}

TEST(AnalyticsJsonWriter, EveryValueKindInOrderWithPostfixedNames) {
    // The C++ type of the value decides how it is written, and the postfix is only text joined to
    // the name: "/b" on a string still gives the quoted "1", while "/i8" on an int32 gives a bare
    // 0.
    const auto parameters = Parameters({
        {"type", std::string("fps_count"), ""},
        {"v", std::string("2"), ""},
        {"fps", std::int32_t{60}, "/ui8"},
        {"low", std::numeric_limits<std::int32_t>::min(), "/i32"},
        {"big", std::numeric_limits<std::int64_t>::max(), "/ui64"},
        {"small", std::numeric_limits<std::int64_t>::min(), "/i64"},
        {"zero", std::int32_t{0}, "/i8"},
        {"ints", std::vector<std::int32_t>{1, -2, 255}, "/arri16"},
        {"longs", std::vector<std::int64_t>{4294967295, -1}, "/arrui32"},
        {"none", std::vector<std::int32_t>{}, "/arrui8"},
        {"words", std::vector<std::string>{"a\"b", "", "\xC3\xA9"}, "/arrpd8"},
        {"no words", std::vector<std::string>{}, "/arrtd16"},
        {"quo\"te", std::string("x"), "/s"},
        {"b", std::string("1"), "/b"},
    });
    const std::string written = Object(parameters);
    // The é here is the two bytes C3 A9 unescaped, so this source has to be read as UTF-8 for the
    // comparison to hold.
    EXPECT_EQ(
        written,
        R"({"type":"fps_count","v":"2","fps/ui8":60,"low/i32":-2147483648,"big/ui64":9223372036854775807,)"
        R"("small/i64":-9223372036854775808,"zero/i8":0,"ints/arri16":[1,-2,255],"longs/arrui32":[4294967295,-1],)"
        R"("none/arrui8":[],"words/arrpd8":["a\"b","","é"],"no words/arrtd16":[],"quo\"te/s":"x","b/b":"1"})");
    // ordered_json keeps members as they were read. Plain json sorts them by name, and both the
    // dump and the loop below would then see another order.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(written);
    EXPECT_EQ(parsed.dump(), written) << "the same bytes as nlohmann's compact output";
    ASSERT_EQ(parsed.size(), parameters.size());
    std::size_t i = 0;
    for (const auto& [name, value] : parsed.items()) {
        EXPECT_EQ(name, parameters[i].Key() + parameters[i].Postfix());
        ++i;
    }
    EXPECT_EQ(parsed["small/i64"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Object(AnalyticsEventParameters{}), "{}");
}

TEST(AnalyticsJsonWriter, AMemberNameThatComesTwiceIsRefused) {
    struct Case {
        std::string key1, postfix1, key2, postfix2;
        bool clash;
    };
    // What counts is the joined name, not the split: "ab" + "/c" and "a" + "b/c" both give "ab/c"
    // and clash, while "a" + "/b" and "b" + "/b" share only the postfix and pass.
    const std::vector<Case> cases{
        {"a/b", "", "a", "/b", true},  {"a", "/b", "a/b", "", true},  {"ab", "/c", "a", "b/c", true},
        {"x", "/s", "x/", "s", true},  {"a", "/b", "b", "/b", false}, {"a", "", "a/", "", false},
        {"a/b", "", "a", "/c", false}, {"ab", "", "a", "c", false},   {"abc", "", "a", "bd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key1 + c.postfix1 + " and " + c.key2 + c.postfix2);
        const auto parameters = Parameters({{"type", std::string("t"), ""},
                                            {c.key1, std::string("1"), c.postfix1},
                                            {c.key2, std::string("2"), c.postfix2}});
        const auto raised = Raised([&] { Object(parameters); });
        if (c.clash) {
            EXPECT_EQ(ArgumentErrorOf(raised).param, "evt");
        } else {
            EXPECT_FALSE(raised);
        }
    }
}

}  // namespace
}  // namespace analytics
