/*
 * Quotes words for a shell and finds lines in a text by byte offset. An offset from lineStartOf
 * can go straight to lineFrom, and both count a line end as part of the line it closes.
 */
#include "base/text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace checker {

std::string shellQuoted(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word)
        plain =
            plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+=:,@", c));
    if (plain) return word;
    std::string quoted = "'";
    // Nothing can be escaped within single quotes, so a quote closes the string, adds \' and opens
    // it again.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::size_t lineStartOf(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    if (at == 0) return 0;
    // Searching from at - 1 passes over a line end at `at` itself: in "ab\ncd", 2 gives 0 and 3
    // gives 3. At 0 the subtraction would wrap, hence the return above.
    const std::size_t before = text.rfind('\n', at - 1);
    return before == std::string_view::npos ? 0 : before + 1;
}

std::string lineFrom(std::string_view text, std::size_t lineStart) {
    if (lineStart >= text.size()) return "";
    const std::size_t end = text.find('\n', lineStart);
    return std::string(text.substr(lineStart, end == std::string_view::npos
                                                  ? std::string_view::npos
                                                  : end + 1 - lineStart));
}

}  // namespace checker
