#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

/// One statistics event of a request body, checked.
struct ParsedEvent {
    /// The value of "type".
    std::string type;
    /// The value of "project" as text ("" when absent; a number in decimal).
    std::string project;
    /// The value of "uid" as text ("" when absent; a number in decimal).
    std::string uid;
    /// Every member, in the order sent, as one compact JSON object.
    std::string parameters;
};

/// The outcome of `ParseStatsBody`: the events, or the first fault.
struct StatsBodyParse {
    /// The events in the order sent, when the whole body is sound.
    std::optional<std::vector<ParsedEvent>> events;
    /// The first fault: which event, which member and why (empty when the body is sound).
    std::string error;
};

/// The value kind of a member named with a known postfix.
enum class PostfixKind {
    /// A JSON whole number within the rule's range.
    Integer,
    /// A JSON string "1" or "0".
    Bool,
    /// A JSON string of at most the rule's byte count (no limit when it is 0).
    String,
    /// A JSON string of decimal Unix seconds.
    UnixSeconds,
    /// A JSON string of an IPv4 or IPv6 address.
    Ip,
    /// A JSON string of a fixed-point amount with the rule's number of decimals.
    Money,
    /// A JSON array of whole numbers, each within the rule's range.
    IntegerArray,
    /// A JSON array of at most 10 strings, each within the rule's byte count.
    StringArray,
};

/// What a postfix allows.
struct PostfixRule {
    /// The postfix, with its leading "/".
    std::string_view postfix;
    PostfixKind kind;
    /// The range of whole numbers (`Integer`, `IntegerArray`).
    long long low = 0;
    long long high = 0;
    /// Whether numbers above the 64-bit signed range are taken too (the unsigned 64-bit postfixes).
    bool anyUnsigned = false;
    /// The largest string in UTF-8 bytes, 0 for no limit (`String`, `StringArray`).
    std::size_t maxBytes = 0;
    /// The digits after the point (`Money`).
    int decimals = 0;
};

/// Splits a member name into key and postfix: the postfix is the part from the last "/" when it
/// is a known one; a name without one is a built-in key of the server. Returns the rule, or none.
const PostfixRule* FindPostfix(std::string_view name, std::string_view& key) noexcept;

/// Reads a statistics request body: UTF-8 JSON, an array (possibly empty) of event objects whose
/// member names are key and postfix. Every member is checked against its postfix (built-in keys
/// take a string or a number); no name may appear twice in an event; every event needs "type" (a
/// non-empty string) and "v" ("2"). The first fault ends the reading.
StatsBodyParse ParseStatsBody(std::string_view body);

}  // namespace services
