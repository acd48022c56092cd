/*
 * Decodes one UTF-8 sequence: the first byte sets the length and the least code point that length
 * may carry, later bytes add six bits each, and the finished value is checked last.
 */
#include "base/utf8.h"

namespace checker {

std::size_t utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (at >= text.size()) return 0;
    const unsigned char first = byte(at);
    code = first;
    if (first < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t least = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2, code = first & 0x1F, least = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, code = first & 0x0F, least = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, code = first & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // The bytes C0 80 decode to 0, below the least 0x80 for two bytes, so they are refused as
    // overlong.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace checker
