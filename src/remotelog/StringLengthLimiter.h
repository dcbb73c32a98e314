#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace remotelog {

/// Cuts UTF-8 text to a number of bytes without splitting a character.
struct StringLengthLimiter {
    /// The bytes of `str` (UTF-8) when they are fewer than `maxLength`, with `wasTrimmed` false;
    /// otherwise the bytes of as many leading characters as fit in `maxLength` bytes, with
    /// `wasTrimmed` true when not all of them fit. A character is a whole UTF-8 sequence; a byte
    /// that starts no valid sequence counts as a character of one byte.
    static std::vector<std::uint8_t> GetBytes(std::string_view str, std::int32_t maxLength, bool& wasTrimmed);
};

/// Text helpers of the remote log client.
struct VantixText {
    /// The length of the UTF-8 sequence starting at `text[at]`, 0 when no valid sequence (a
    /// stray continuation byte, an overlong form, a surrogate or a value above U+10FFFF) starts
    /// there.
    static std::size_t SequenceLength(std::string_view text, std::size_t at) noexcept;
    /// `text` as valid UTF-8: every byte that starts no valid sequence becomes U+FFFD.
    static std::string ToValidUtf8(std::string_view text);
};

}  // namespace remotelog
