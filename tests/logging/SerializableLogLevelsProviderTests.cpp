/*
 * Tests a table of log levels by tag together with its JSON and plain text forms. Levels are set,
 * written out as bytes and read into a second provider, which must then hold the written tags and
 * nothing older. The failure tests go through one helper that turns a raised
 * SerializationException into its message and a flag for a nested cause, so each can be compared
 * in a single expectation.
 */
#include "logging/SerializableLogLevelsProvider.h"

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <vector>

namespace logging {
namespace {

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

/// The message of the `SerializationException` `action` raises, and whether it carries the error
/// that caused it; "no error" when it raises none.
template <class Action>
std::pair<std::string, bool> Failure(Action action) {
    try {
        action();
    } catch (const SerializationException& error) {
        bool nested = false;
        try {
            // This call throws the nested exception if the error carries one and otherwise simply
            // returns, so reaching the handler below is what proves that a cause was attached.
            std::rethrow_if_nested(error);
        } catch (...) {
            nested = true;
        }
        return {error.what(), nested};
    }
    return {"no error", false};
}

TEST(SerializableLogLevelsProvider, KeepsLevelsByTagAndReadsBackWhatItWrites) {
    SerializableLogLevelsProvider levels;
    EXPECT_FALSE(levels.HasLogLevel("Engine"));
    // Asking for a level does not require the tag to exist: the answer falls back to Info while
    // HasLogLevel stays false.
    EXPECT_EQ(levels.GetLogLevel("Engine"), LogLevel::Info) << "a tag without a level of its own";

    levels.SetLogLevel("Engine", LogLevel::Warning);
    levels.SetLogLevel("www►", LogLevel::Debug);
    levels.SetLogLevel("Engine", LogLevel::Error);  // replaced, not added
    EXPECT_TRUE(levels.HasLogLevel("Engine"));
    EXPECT_EQ(levels.GetLogLevel("Engine"), LogLevel::Error);
    EXPECT_EQ(levels.GetTags(), (std::vector<std::string>{"Engine", "www►"}));

    const std::vector<unsigned char> data = levels.GetData();
    // Levels are stored as numbers, not names: Error is 4 and Debug is 1. The tag's non-ASCII
    // character is written as it is, not escaped.
    EXPECT_EQ(std::string(data.begin(), data.end()), "{\n  \"Engine\": 4,\n  \"www►\": 1\n}");

    SerializableLogLevelsProvider read;
    // This tag is absent from the data, so it shows whether SetData replaces the table or merges
    // into it.
    read.SetLogLevel("Stale", LogLevel::Exception);
    read.SetData(data);
    EXPECT_EQ(read.GetTags(), levels.GetTags()) << "the data replace what was there";
    EXPECT_EQ(read.GetLogLevel("www►"), LogLevel::Debug);
    EXPECT_FALSE(read.HasLogLevel("Stale"));
}

TEST(SerializableLogLevelsProvider, WritesOneAlignedLinePerTag) {
    SerializableLogLevelsProvider levels;
    EXPECT_EQ(levels.ToString(), "");
    levels.SetLogLevel("Engine", LogLevel::Warning);
    // Level 9 has no name and is printed as its number, right-aligned in the same column as
    // "Warning".
    levels.SetLogLevel("Http", static_cast<LogLevel>(9));
    EXPECT_EQ(levels.ToString(),
              "TAG:                         Engine, LEVEL:    Warning\n"
              "TAG:                           Http, LEVEL:          9\n");
}

TEST(SerializableLogLevelsProvider, NoDataIsNoLevelsAndBadDataIsADeserializationError) {
    // Empty bytes, a JSON null and an empty object all count as valid input, and each clears the
    // level set before.
    for (const std::string empty : {"", "null", "{}"}) {
        SerializableLogLevelsProvider levels;
        levels.SetLogLevel("Engine", LogLevel::Error);
        levels.SetData(Bytes(empty));
        EXPECT_TRUE(levels.GetTags().empty()) << '"' << empty << '"';
    }

    struct Case {
        const char* name;
        std::string data;
    };
    // The first entry fails as JSON; the other three are valid JSON of the wrong shape or type.
    // All must give the same outer message with the cause nested inside.
    const std::vector<Case> cases{
        {"not JSON", "{\"Engine\": "},
        {"not an object", "[1, 2]"},
        {"a level as text", "{\"Engine\": \"Error\"}"},
        {"a fractional level", "{\"Engine\": 2.5}"},
    };
    for (const Case& c : cases) {
        SerializableLogLevelsProvider levels;
        levels.SetLogLevel("Engine", LogLevel::Error);
        EXPECT_EQ(Failure([&] { levels.SetData(Bytes(c.data)); }),
                  std::make_pair(std::string("Deserialization failed"), true))
            << c.name;
        EXPECT_EQ(levels.GetLogLevel("Engine"), LogLevel::Error) << c.name << ": a failed read changes nothing";
    }
}

TEST(SerializableLogLevelsProvider, ATagThatIsNoTextIsASerializationError) {
    SerializableLogLevelsProvider levels;
    // The byte 0xFF cannot occur in UTF-8. Setting such a tag is accepted, and the error appears
    // only when the table is written as JSON.
    levels.SetLogLevel(std::string("bad \xff tag"), LogLevel::Debug);
    EXPECT_EQ(Failure([&] { (void)levels.GetData(); }), std::make_pair(std::string("Serialization failed"), true));
}

}  // namespace
}  // namespace logging
