/*
 * Renders parameter values as text: ValueText visits the variant, AppendText writes each single
 * value or array element, and ToString adds the postfix to the result.
 */
#include "analytics/AnalyticsEventParameter.h"

#include <type_traits>

#include "util/Errors.h"

namespace analytics {
namespace {

template <class T>
void AppendText(std::string& text, const T& value) {
    // std::to_string has no overload for strings, so they take their own branch and are copied
    // without quotes or escaping.
    if constexpr (std::is_same_v<T, std::string>) {
        text += value;
    } else {
        text += std::to_string(value);
    }
}

}  // namespace

std::string ValueText(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& alternative) {
            using T = std::decay_t<decltype(alternative)>;
            std::string text;
            if constexpr (std::is_same_v<T, std::string> || std::is_integral_v<T>) {
                AppendText(text, alternative);
            } else {
                text += '[';
                for (std::size_t i = 0; i < alternative.size(); ++i) {
                    // The comma goes before each element but the first: 1, 2, 3 gives [1,2,3], an
                    // empty array [].
                    if (i > 0) text += ',';
                    AppendText(text, alternative[i]);
                }
                text += ']';
            }
            return text;
        },
        value);
}

AnalyticsEventParameter::AnalyticsEventParameter(std::string key, AnalyticsValue value, std::string postfix)
    : _key(std::move(key)), _value(std::move(value)), _postfix(std::move(postfix)) {
    if (_key.empty()) throw util::ArgumentException("key cannot be null or empty", "key");
}

std::string AnalyticsEventParameter::ToString() const {
    std::string text = ValueText(_value);
    // The colon stays even when the postfix is empty: the integer 5 then prints 5:
    text += ':';
    text += _postfix;
    return text;
}

}  // namespace analytics
