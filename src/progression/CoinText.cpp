#include "progression/CoinText.h"

#include "progression/StringUtils.h"

namespace progression {

// Formatting works on the decimal string, minus sign included.
std::string CoinText(std::int32_t coins) { return StringUtils::CurrencyFormat(std::to_string(coins)); }

}  // namespace progression
