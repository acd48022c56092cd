// Whether bytes are UTF-8, one character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace checker {

// The length of the UTF-8 sequence that starts at byte `at` of `text` (1 for
// ASCII), its code point in `code`; 0 where the bytes there are no UTF-8: a
// stray or cut sequence, an overlong form, a surrogate, a code point past
// U+10FFFF. utf8Sequence("\xC3\xA9", 0, code) is 2, with code 0xE9.
std::size_t utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& code);

}  // namespace checker
