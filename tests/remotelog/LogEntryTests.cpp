/*
 * Pins down how a log entry keeps its optional type, its body and its ordered key and value pairs.
 * Pairs turns an entry's iterator range into a LogParameters, so one comparison covers keys,
 * values and order. The tests move from construction, through lookup, replacement and appending,
 * to what two copies of an entry still have in common afterwards.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "remotelog/LogEntry.h"

namespace remotelog {
namespace {

using Opt = std::optional<std::string>;

LogParameters Pairs(const LogEntry& entry) { return LogParameters(entry.begin(), entry.end()); }

TEST(LogEntry, ConstructorsSetTypeBodyAndPairs) {
    // Filled with "b" first on purpose: std::map iterates in key order, so the entries built from
    // it must list "a" before "b".
    const std::map<std::string, std::string> map{{"b", "2"}, {"a", "1"}};
    struct Case {
        const char* name;
        LogEntry entry;
        Opt type;
        LogParameters pairs;
    };
    const std::vector<Case> cases{
        {"body", LogEntry("text"), std::nullopt, {}},
        {"body, array",
         LogEntry("text", LogParameters{{"k", "v"}, {"k2", "v2"}}),
         std::nullopt,
         {{"k", "v"}, {"k2", "v2"}}},
        {"body, map in its order", LogEntry("text", map), std::nullopt, {{"a", "1"}, {"b", "2"}}},
        {"type, body", LogEntry(Opt("Error"), "text"), "Error", {}},
        {"type, body, array", LogEntry(Opt("Error"), "text", LogParameters{{"k", "v"}}), "Error", {{"k", "v"}}},
        {"type, body, map", LogEntry(Opt("Error"), "text", map), "Error", {{"a", "1"}, {"b", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.entry.Type, c.type);
        EXPECT_EQ(c.entry.Body, "text");
        EXPECT_EQ(c.entry.ParametersCount(), static_cast<std::int32_t>(c.pairs.size()));
        EXPECT_EQ(Pairs(c.entry), c.pairs);
    }
}

TEST(LogEntry, TheKeyIndexerFindsTheFirstPairIgnoringCaseAndReplacesOrAppends) {
    LogEntry entry("text", LogParameters{{"Build", "1"}, {"build", "2"}, {"uid", "u"}});
    EXPECT_EQ(entry["BUILD"], Opt("1")) << "the first match, ignoring case";
    // The const view can only read, and a missing key gives nullopt. The full comparison below
    // also shows that this lookup added no pair.
    EXPECT_EQ(std::as_const(entry)["missing"], std::nullopt);

    entry["bUiLd"] = "9";
    EXPECT_EQ(Pairs(entry), (LogParameters{{"Build", "9"}, {"build", "2"}, {"uid", "u"}}))
        << "the key keeps its spelling";

    // The array is full: it grows to count + 4 and keeps the pairs in use; later appends fill it.
    for (int i = 0; i < 6; ++i) entry.Set("k" + std::to_string(i), std::to_string(i));
    // Three pairs plus k0 to k5 make nine, so 8 is the last valid index and both 9 and -1 must
    // throw.
    ASSERT_EQ(entry.ParametersCount(), 9);
    EXPECT_EQ(entry.At(0), LogParameter("Build", "9"));
    EXPECT_EQ(entry.At(8), LogParameter("k5", "5"));
    EXPECT_THROW(entry.At(9), std::out_of_range);
    EXPECT_THROW(entry.At(-1), std::out_of_range);

    LogEntry empty("text");
    // Reading a missing key through the non-const indexer adds nothing either. The entry stays
    // empty until a value is assigned.
    EXPECT_EQ(empty["a"], std::nullopt);
    EXPECT_EQ(empty.begin(), empty.end());
    empty["a"] = "1";
    EXPECT_EQ(Pairs(empty), (LogParameters{{"a", "1"}}));
}

TEST(LogEntry, CopiesShareReplacedValuesButNeverEachOthersAddedPairs) {
    LogEntry first("text");
    first.Set("a", "1");  // an array of five slots, one in use
    LogEntry second = first;

    first["a"] = "changed";
    EXPECT_EQ(second["a"], Opt("changed")) << "copies share the pair array";

    first.Set("only-first", "x");
    // first has already put a pair right after "a". If both entries still wrote to the same slot,
    // this append would replace "only-first" with "only-second" in first.
    second.Set("only-second", "y");
    EXPECT_EQ(Pairs(first), (LogParameters{{"a", "changed"}, {"only-first", "x"}}));
    EXPECT_EQ(Pairs(second), (LogParameters{{"a", "changed"}, {"only-second", "y"}}));
    EXPECT_EQ(second["only-first"], std::nullopt);
}

}  // namespace
}  // namespace remotelog
