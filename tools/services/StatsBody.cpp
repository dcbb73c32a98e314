/*
 * Checks a statistics request body while the JSON library reads it and turns it into a list of
 * events, or into one message for the first fault. `ParseStatsBody` hands the body to
 * `EventsReader`, whose callbacks wrap each plain value in a `Scalar` and send it to `Value()`,
 * which picks the check by depth. For a member, `key()` first looks up the rule of its postfix;
 * the value or array that follows is judged by that rule and then stored in `_event`. The check
 * functions share one convention: they return the reason for a refusal, or an empty string when
 * the value passes.
 */
#include "services/StatsBody.h"

#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

namespace services {

namespace {

using Json = nlohmann::ordered_json;

constexpr long long Int64Min = std::numeric_limits<std::int64_t>::min();
constexpr long long Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t MaxStringBytes = 500;
constexpr std::size_t MaxLongStringBytes = 10000;
constexpr std::size_t MaxArrayStrings = 10;
constexpr std::size_t QuotedBytes = 64;

// The 64-bit postfixes take every whole number of their kind: the client checks none there (a
// negative "/ui64" duration passes it), and a refused member would fail the whole message.
constexpr std::array<PostfixRule, 37> Rules{{
    {"/ui8", PostfixKind::Integer, 0, 255},
    {"/ui16", PostfixKind::Integer, 0, 65535},
    {"/ui32", PostfixKind::Integer, 0, 4294967295LL},
    {"/ui64", PostfixKind::Integer, Int64Min, Int64Max, true},
    {"/i8", PostfixKind::Integer, -128, 127},
    {"/i16", PostfixKind::Integer, -32768, 32767},
    {"/i32", PostfixKind::Integer, -2147483648LL, 2147483647LL},
    {"/i64", PostfixKind::Integer, Int64Min, Int64Max},
    {"/b", PostfixKind::Bool},
    {"/s", PostfixKind::String, 0, 0, false, MaxStringBytes},
    {"/longs", PostfixKind::String, 0, 0, false, MaxLongStringBytes},
    {"/pd8", PostfixKind::String, 0, 0, false, MaxStringBytes},
    {"/pd16", PostfixKind::String, 0, 0, false, MaxStringBytes},
    // The environment and an exception's first two stack lines; the client does not bound them.
    {"/pd32", PostfixKind::String},
    {"/td8", PostfixKind::String, 0, 0, false, MaxStringBytes},
    {"/td16", PostfixKind::String, 0, 0, false, MaxStringBytes},
    {"/d", PostfixKind::UnixSeconds},
    {"/datetime", PostfixKind::UnixSeconds},
    {"/ip", PostfixKind::Ip},
    {"/arrui8", PostfixKind::IntegerArray, 0, 255},
    {"/arrui16", PostfixKind::IntegerArray, 0, 65535},
    {"/arrui32", PostfixKind::IntegerArray, 0, 4294967295LL},
    {"/arrui64", PostfixKind::IntegerArray, Int64Min, Int64Max, true},
    {"/arri8", PostfixKind::IntegerArray, -128, 127},
    {"/arri16", PostfixKind::IntegerArray, -32768, 32767},
    {"/arri32", PostfixKind::IntegerArray, -2147483648LL, 2147483647LL},
    {"/arri64", PostfixKind::IntegerArray, Int64Min, Int64Max},
    {"/arrpd8", PostfixKind::StringArray, 0, 0, false, MaxStringBytes},
    {"/arrpd16", PostfixKind::StringArray, 0, 0, false, MaxStringBytes},
    {"/arrtd8", PostfixKind::StringArray, 0, 0, false, MaxStringBytes},
    {"/arrtd16", PostfixKind::StringArray, 0, 0, false, MaxStringBytes},
    {"/m1", PostfixKind::Money, 0, 0, false, 0, 1},
    {"/m2", PostfixKind::Money, 0, 0, false, 0, 2},
    {"/m3", PostfixKind::Money, 0, 0, false, 0, 3},
    {"/m4", PostfixKind::Money, 0, 0, false, 0, 4},
    {"/m5", PostfixKind::Money, 0, 0, false, 0, 5},
    {"/m6", PostfixKind::Money, 0, 0, false, 0, 6},
}};

/// A JSON value that is not a container, as the reader hands it over.
struct Scalar {
    enum class Tag { String, Signed, Unsigned, Fraction, Bool, Null } tag;
    // Points at the reader's own string and is not owned, so a `Scalar` must not be kept after the
    // callback that made it returns.
    const std::string* text = nullptr;
    std::int64_t signedValue = 0;
    // Kept apart from `signedValue` because numbers from 9223372036854775808 up fit only here.
    std::uint64_t unsignedValue = 0;
    double fraction = 0;
    bool flag = false;

    // Gives the value in the form that goes into the stored event. Whole numbers keep their kind,
    // while a fraction is written anew from its `double`: 1e2 is stored as 100.0.
    Json ToJson() const {
        switch (tag) {
            case Tag::String: return *text;
            case Tag::Signed: return signedValue;
            case Tag::Unsigned: return unsignedValue;
            case Tag::Fraction: return fraction;
            case Tag::Bool: return flag;
            case Tag::Null: break;
        }
        return nullptr;
    }
};

/// At most `QuotedBytes` of `text` in quotes, cut before a character that would be split.
std::string Quote(std::string_view text) {
    if (text.size() <= QuotedBytes) return fmt::format("\"{}\"", text);
    // The text is longer than the limit here, so `text[cut]` exists. In UTF-8 the bytes after a
    // character's first have the form 10xxxxxx, and the loop steps back over them. If a two-byte
    // character fills bytes 63 and 64, `cut` goes from 64 to 63 and the character is left out
    // whole.
    std::size_t cut = QuotedBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return fmt::format("\"{}...\" ({} bytes)", text.substr(0, cut), text.size());
}

std::string Describe(const Scalar& value) {
    switch (value.tag) {
        case Scalar::Tag::String: return "the string " + Quote(*value.text);
        case Scalar::Tag::Signed: return fmt::format("the number {}", value.signedValue);
        case Scalar::Tag::Unsigned: return fmt::format("the number {}", value.unsignedValue);
        case Scalar::Tag::Fraction: return "a number with a fraction or an exponent";
        case Scalar::Tag::Bool: return value.flag ? "true" : "false";
        case Scalar::Tag::Null: break;
    }
    return "null";
}

std::string WholeNumberText(const PostfixRule& rule) {
    // The `/i64` and `/ui64` rules and their arrays have this range. For the unsigned ones the
    // printed limits would not even be true, as higher numbers are taken too.
    if (rule.low == Int64Min && rule.high == Int64Max) return "a whole number";
    return fmt::format("a whole number from {} to {}", rule.low, rule.high);
}

/// Why `value` is not a whole number of `rule`'s range; empty when it is.
std::string CheckInteger(const PostfixRule& rule, const Scalar& value) {
    // The JSON library reports a number with a minus sign as signed and other whole numbers as
    // unsigned, so both forms are checked. Under `/ui8`, -5 is below 0 and refused; under `/ui64`
    // it passes, as that rule starts at the lowest signed value.
    if (value.tag == Scalar::Tag::Signed) {
        if (value.signedValue < rule.low || value.signedValue > rule.high) {
            return fmt::format("{} is out of range {} to {}", value.signedValue, rule.low, rule.high);
        }
        return {};
    }
    if (value.tag == Scalar::Tag::Unsigned) {
        // The cast to signed is done only when the number fits. Under `/ui8`, 300 fits but exceeds
        // 255, so it is refused; 18446744073709551615 does not fit and passes only if the rule has
        // `anyUnsigned`, as `/ui64` has and `/i64` has not. `low` needs no check, since no rule in
        // the table starts above 0.
        const bool fits = value.unsignedValue <= static_cast<std::uint64_t>(Int64Max)
                              ? static_cast<long long>(value.unsignedValue) <= rule.high
                              : rule.anyUnsigned;
        if (!fits) return fmt::format("{} is out of range {} to {}", value.unsignedValue, rule.low, rule.high);
        return {};
    }
    return fmt::format("expected {} (got {})", WholeNumberText(rule), Describe(value));
}

std::string CheckStringLength(std::size_t maxBytes, const std::string& text) {
    // Counts bytes, not characters: 300 two-byte characters are 600 bytes and fail a limit of 500.
    // A limit of 0 means none.
    if (maxBytes != 0 && text.size() > maxBytes) {
        return fmt::format("the string has {} bytes; at most {} are taken", text.size(), maxBytes);
    }
    return {};
}

bool IsDigits(std::string_view text) noexcept {
    // Empty text counts as no digits, which makes `IsMoney` refuse ".50" and `IsUnixSeconds` a
    // lone "-".
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool IsUnixSeconds(const std::string& text) noexcept {
    std::int64_t seconds = 0;
    const char* end = text.data() + text.size();
    // One minus sign is allowed, for times before 1970; a plus sign or a blank fails the digit
    // test.
    const std::string_view digits = !text.empty() && text[0] == '-' ? std::string_view(text).substr(1) : text;
    if (!IsDigits(digits)) return false;
    const auto [where, error] = std::from_chars(text.data(), end, seconds);
    // Digits alone are not enough: a number beyond 64 bits makes `from_chars` report an error and
    // is refused.
    return error == std::errc() && where == end;
}

bool IsIpAddress(const std::string& text) noexcept {
    unsigned char address[sizeof(in6_addr)];
    if (::inet_pton(AF_INET, text.c_str(), address) == 1) return true;
    // An IPv6 address may name its zone after "%" (fe80::1%eth0).
    const std::size_t zone = text.find('%');
    // A "%" with no zone after it is refused. Without a "%", `zone` is `npos` and the `substr`
    // below takes the whole text; otherwise only the part before the "%" is checked, so the zone's
    // name itself is not judged.
    if (zone != std::string::npos && zone + 1 == text.size()) return false;
    return ::inet_pton(AF_INET6, text.substr(0, zone).c_str(), address) == 1;
}

bool IsMoney(std::string_view text, int decimals) noexcept {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return false;
    const std::string_view fraction = text.substr(point + 1);
    // With 2 decimals, "-12.50" splits into "12" and "50" and passes; "12.5" has too few decimals
    // and "12" has no point. A second point would land in `fraction` and fail `IsDigits`.
    return IsDigits(text.substr(0, point)) && IsDigits(fraction) &&
           fraction.size() == static_cast<std::size_t>(decimals);
}

/// Why `value` is not a member value of `rule` (a single value, not an array); empty when it is.
std::string CheckValue(const PostfixRule& rule, const Scalar& value) {
    if (rule.kind == PostfixKind::Integer) return CheckInteger(rule, value);
    if (rule.kind == PostfixKind::IntegerArray || rule.kind == PostfixKind::StringArray) {
        return fmt::format("expected an array (got {})", Describe(value));
    }
    // The kinds left all travel as JSON strings, so the cases below can read `*value.text`.
    if (value.tag != Scalar::Tag::String) return fmt::format("expected a string (got {})", Describe(value));
    const std::string& text = *value.text;
    switch (rule.kind) {
        case PostfixKind::Bool:
            if (text != "1" && text != "0") return fmt::format("expected \"1\" or \"0\" (got {})", Quote(text));
            return {};
        case PostfixKind::String: return CheckStringLength(rule.maxBytes, text);
        case PostfixKind::UnixSeconds:
            if (!IsUnixSeconds(text)) return fmt::format("expected decimal Unix seconds (got {})", Quote(text));
            return {};
        case PostfixKind::Ip:
            if (!IsIpAddress(text)) return fmt::format("{} is not an IP address", Quote(text));
            return {};
        case PostfixKind::Money:
            if (!IsMoney(text, rule.decimals)) {
                return fmt::format("expected a fixed-point amount with {} decimals (got {})", rule.decimals,
                                   Quote(text));
            }
            return {};
        case PostfixKind::Integer:
        case PostfixKind::IntegerArray:
        case PostfixKind::StringArray: break;
    }
    return {};
}

/// Why `value` is not element `index` of an array of `rule`; empty when it is.
std::string CheckElement(const PostfixRule& rule, std::size_t index, const Scalar& value) {
    std::string why;
    // Integer arrays have no length limit, so the index matters only to the message.
    if (rule.kind == PostfixKind::IntegerArray) {
        why = CheckInteger(rule, value);
    } else if (index >= MaxArrayStrings) {
        // The eleventh string, index 10, ends the reading; the message is about the whole array,
        // so it has no element prefix.
        return fmt::format("more than {} strings; at most {} are taken", MaxArrayStrings, MaxArrayStrings);
    } else if (value.tag != Scalar::Tag::String) {
        why = fmt::format("expected a string (got {})", Describe(value));
    } else {
        why = CheckStringLength(rule.maxBytes, *value.text);
    }
    return why.empty() ? why : fmt::format("element {}: {}", index, why);
}

/// Builds the events while the JSON reader walks the body, and stops at the first fault. Depth 0
/// is outside the body, 1 inside the array, 2 inside an event, 3 inside a member's array.
class EventsReader final : public nlohmann::json_sax<Json> {
public:
    // Holds the finished events, so its size is also the index, from 0, of the event being read;
    // the fault messages use it that way.
    std::vector<ParsedEvent> events;
    std::string error;

    bool null() override { return Value(Scalar{Scalar::Tag::Null}); }
    bool boolean(bool value) override {
        Scalar scalar{Scalar::Tag::Bool};
        scalar.flag = value;
        return Value(scalar);
    }
    bool number_integer(number_integer_t value) override {
        Scalar scalar{Scalar::Tag::Signed};
        scalar.signedValue = value;
        return Value(scalar);
    }
    bool number_unsigned(number_unsigned_t value) override {
        Scalar scalar{Scalar::Tag::Unsigned};
        scalar.unsignedValue = value;
        return Value(scalar);
    }
    bool number_float(number_float_t value, const string_t&) override {
        Scalar scalar{Scalar::Tag::Fraction};
        scalar.fraction = value;
        return Value(scalar);
    }
    bool string(string_t& value) override {
        Scalar scalar{Scalar::Tag::String};
        scalar.text = &value;
        return Value(scalar);
    }
    bool binary(binary_t&) override { return Fail("The body holds binary data"); }

    bool start_object(std::size_t) override {
        switch (_depth) {
            case 0: return Fail("The body must be a JSON array of event objects (got an object)");
            case 1:
                _event = Json::object();
                _hasType = _hasVersion = false;
                _depth = 2;
                return true;
            case 2: return MemberFault("expected a value that is not an object");
            default: return MemberFault("an array may not hold objects");
        }
    }
    bool key(string_t& name) override {
        _name = name;
        if (_name.empty()) return MemberFault("the name is empty");
        // Works because each member is stored in `_event` under its full name as soon as its value
        // is complete. Names are compared with their postfix, so "a/s" and "a/b" may stand side by
        // side.
        if (_event.contains(_name)) return MemberFault("the name appears twice");
        std::string_view key;
        _rule = FindPostfix(_name, key);
        if (key.empty()) return MemberFault("the key before the postfix is empty");
        return true;
    }
    bool end_object() override {
        _depth = 1;
        if (!_hasType) return Fail(fmt::format("Event {} has no \"type\"", events.size()));
        if (!_hasVersion) return Fail(fmt::format("Event {} has no \"v\"", events.size()));
        // The object keeps the order of insertion, so the text has the members in the order sent,
        // without the blanks between them.
        _parsed.parameters = _event.dump();
        events.push_back(std::move(_parsed));
        // Clears `project` and `uid`, so an event without them does not inherit those of the one
        // before.
        _parsed = ParsedEvent{};
        return true;
    }
    bool start_array(std::size_t) override {
        switch (_depth) {
            case 0: _depth = 1; return true;
            case 1: return Fail(fmt::format("Event {} is not a JSON object (got an array)", events.size()));
            case 2:
                // Only a member with an array postfix may open an array; this also guarantees that
                // `_rule` is set whenever `_depth` is 3.
                if (!_rule || (_rule->kind != PostfixKind::IntegerArray && _rule->kind != PostfixKind::StringArray)) {
                    return MemberFault(_rule ? "expected a single value (got an array)"
                                             : "a built-in key takes a string or a number (got an array)");
                }
                // Starts empty for each member, since `Value()` uses its size as the index of the
                // next element.
                _array = Json::array();
                _depth = 3;
                return true;
            default: return MemberFault("an array may not hold arrays");
        }
    }
    bool end_array() override {
        if (_depth == 3) {
            _event[_name] = std::move(_array);
            _depth = 2;
        } else {
            _depth = 0;
        }
        return true;
    }
    // Called for malformed JSON only; a fault found by the other callbacks ends the reading
    // without it, so their message is not overwritten.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) override {
        return Fail(std::string("The body is not valid JSON: ") + exception.what());
    }

private:
    // Returning false is what tells the parser to stop, so callers pass the result straight on.
    bool Fail(std::string why) {
        error = std::move(why);
        return false;
    }
    bool MemberFault(std::string_view why) {
        return Fail(fmt::format("Event {}, member {}: {}", events.size(), Quote(_name), why));
    }

    bool Value(const Scalar& value) {
        switch (_depth) {
            case 0: return Fail("The body must be a JSON array of event objects (got " + Describe(value) + ")");
            case 1: return Fail(fmt::format("Event {} is not a JSON object (got {})", events.size(), Describe(value)));
            case 2: return MemberValue(value);
            default: {
                const std::string why = CheckElement(*_rule, _array.size(), value);
                if (!why.empty()) return MemberFault(why);
                _array.push_back(value.ToJson());
                return true;
            }
        }
    }

    bool MemberValue(const Scalar& value) {
        // The postfix decides first, so "type/s" is an ordinary string member and does not count
        // as the event's "type".
        if (_rule) {
            const std::string why = CheckValue(*_rule, value);
            if (!why.empty()) return MemberFault(why);
        } else if (value.tag == Scalar::Tag::Bool || value.tag == Scalar::Tag::Null) {
            return MemberFault("a built-in key takes a string or a number (got " + Describe(value) + ")");
        } else if (_name == "type") {
            if (value.tag != Scalar::Tag::String || value.text->empty()) {
                return MemberFault("expected the event type as a non-empty string (got " + Describe(value) + ")");
            }
            _parsed.type = *value.text;
            _hasType = true;
        } else if (_name == "v") {
            // The version must be a string; the number 2 is refused.
            if (value.tag != Scalar::Tag::String || *value.text != "2") {
                return MemberFault("expected the version \"2\" (got " + Describe(value) + ")");
            }
            _hasVersion = true;
        } else if (_name == "project" || _name == "uid") {
            // A string is taken as it is, because `dump()` would add quotes; the number 42 becomes
            // "42".
            std::string text = value.tag == Scalar::Tag::String ? *value.text : value.ToJson().dump();
            (_name == "project" ? _parsed.project : _parsed.uid) = std::move(text);
        }
        // Other built-in names, and names with an unknown postfix such as "a/xyz", get here with
        // no check but that on the kind of value.
        _event[_name] = value.ToJson();
        return true;
    }

    int _depth = 0;
    Json _event;
    Json _array;
    ParsedEvent _parsed;
    std::string _name;
    const PostfixRule* _rule = nullptr;
    bool _hasType = false;
    bool _hasVersion = false;
};

}  // namespace

// Sets `key` to the whole name first, so it is right on each path that returns null. "a/b/ui8" is
// split at the last slash into "a/b" and "/ui8"; "a/xyz" stays whole. `key` points into the text
// of `name` and must not outlive it, while the returned rule lives as long as the program.
const PostfixRule* FindPostfix(std::string_view name, std::string_view& key) noexcept {
    key = name;
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) return nullptr;
    const std::string_view postfix = name.substr(slash);
    for (const auto& rule : Rules) {
        if (rule.postfix == postfix) {
            key = name.substr(0, slash);
            return &rule;
        }
    }
    return nullptr;
}

StatsBodyParse ParseStatsBody(std::string_view body) {
    EventsReader reader;
    const bool read = Json::sax_parse(body, &reader);
    StatsBodyParse result;
    // On a fault `events` stays unset and the events read before it go with the reader, so the
    // caller gets the whole body or nothing.
    if (!read || !reader.error.empty()) {
        result.error = reader.error.empty() ? "The body is not valid JSON" : reader.error;
        return result;
    }
    result.events = std::move(reader.events);
    return result;
}

}  // namespace services
