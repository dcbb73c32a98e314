#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace analytics {

/// The value of an event parameter. Booleans, dates, money amounts and IP addresses travel as
/// strings.
using AnalyticsValue = std::variant<std::string, std::int32_t, std::int64_t, std::vector<std::int32_t>,
                                    std::vector<std::int64_t>, std::vector<std::string>>;

/// The text form of a value: a string as it is, an integer in decimal, an array as its elements'
/// text forms between "[" and "]", separated by ",".
std::string ValueText(const AnalyticsValue& value);

/// One named parameter of a statistics event: its key, its value and the type postfix that tells
/// the statistics server how to store the value ("" for the server's built-in keys). Immutable.
class AnalyticsEventParameter {
public:
    /// Throws `util::ArgumentException` ("key cannot be null or empty", parameter "key") when
    /// `key` is empty.
    AnalyticsEventParameter(std::string key, AnalyticsValue value, std::string postfix);

    /// The parameter's name as the caller gave it; never empty.
    const std::string& Key() const noexcept { return _key; }
    /// The parameter's value.
    const AnalyticsValue& Value() const noexcept { return _value; }
    /// The type postfix ("/ui8", "/pd16", ...), possibly empty.
    const std::string& Postfix() const noexcept { return _postfix; }

    /// The value's text form, ":" and the postfix: a string abc with postfix "/s" prints abc:/s.
    std::string ToString() const;

private:
    std::string _key;
    AnalyticsValue _value;
    std::string _postfix;
};

}  // namespace analytics
