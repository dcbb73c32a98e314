/*
 * Measures, repairs and cuts UTF-8 text, with SequenceLength as the one judge of what a valid
 * character is. ToValidUtf8 and GetBytes both walk the text by its result and step over a single
 * byte when it returns 0, so they always advance.
 */
#include "remotelog/StringLengthLimiter.h"

#include <string>

namespace remotelog {

// Needs `at` to be below the text's size, as the lead byte is read unchecked.
std::size_t VantixText::SequenceLength(std::string_view text, std::size_t at) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint32_t value;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so leaving them out here spares
    // length 2 a check below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte(at + i) & 0x3Fu);
    }
    // E0 80 80 decodes to 0 and is refused as overlong; F4 90 80 80 gives 0x110000, just past the
    // last code point.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF))) return 0;
    if (value >= 0xD800 && value <= 0xDFFF) return 0;
    return length;
}

std::string VantixText::ToValidUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++at;
        } else {
            valid.append(text, at, length);
            at += length;
        }
    }
    return valid;
}

std::vector<std::uint8_t> StringLengthLimiter::GetBytes(std::string_view str, std::int32_t maxLength,
                                                        bool& wasTrimmed) {
    // A negative maximum counts as 0, since the cast would turn it into a huge limit.
    const std::size_t limit = maxLength > 0 ? static_cast<std::size_t>(maxLength) : 0;
    if (str.size() < limit) {
        wasTrimmed = false;
        return std::vector<std::uint8_t>(str.begin(), str.end());
    }
    std::size_t used = 0;
    while (used < str.size()) {
        const std::size_t length = std::max<std::size_t>(1, VantixText::SequenceLength(str, used));
        // With a limit of 2, "a" followed by a two-byte character stops after 1 byte, and
        // wasTrimmed becomes true.
        if (used + length > limit) break;
        used += length;
    }
    wasTrimmed = used < str.size();
    return std::vector<std::uint8_t>(str.begin(), str.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace remotelog
