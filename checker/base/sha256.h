// SHA-256, for what a page must name by its digest (the hash of its one
// script in the page's Content-Security-Policy).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace checker {

// The SHA-256 digest of `bytes`; of "abc" it begins ba 78 16 bf.
std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// The digest as a Content-Security-Policy source names it: base64 with
// padding, "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=" for "abc".
std::string sha256Base64(std::string_view bytes);

}  // namespace checker
