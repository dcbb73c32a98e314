#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

/// The opening of a PNG file of `width` x `height` (8-bit RGBA): the signature and the header
/// chunk, with its checksum; all a sprite load reads. `chunkType` replaces "IHDR" to make a file
/// whose first chunk is another one.
inline std::string PngHeader(std::uint32_t width, std::uint32_t height, const std::string& chunkType = "IHDR") {
    const auto appendBigEndian = [](std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    std::string chunk = chunkType;
    appendBigEndian(chunk, width);
    appendBigEndian(chunk, height);
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : chunk) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    std::string bytes = "\x89PNG\r\n\x1a\n";
    appendBigEndian(bytes, 13);
    bytes += chunk;
    appendBigEndian(bytes, ~crc);
    return bytes;
}

}  // namespace testsupport
