#pragma once

#include <cstdint>
#include <string>

namespace progression {

/// The text of an amount of coins on every screen: its decimal digits through
/// `StringUtils::CurrencyFormat` (1500 gives "1 500", -2000 gives "-2 000", 0 gives "0").
std::string CoinText(std::int32_t coins);

}  // namespace progression
