#include "progression/CoinText.h"

namespace progression {

// Until the number formats land: digits grouped by three with a plain space.
std::string CoinText(std::int32_t coins) {
    const std::string digits = std::to_string(coins);
    const std::size_t sign = coins < 0 ? 1 : 0;
    std::string text = digits.substr(0, sign);
    for (std::size_t i = sign; i < digits.size(); ++i) {
        if (i > sign && (digits.size() - i) % 3 == 0) text += ' ';
        text += digits[i];
    }
    return text;
}

}  // namespace progression
