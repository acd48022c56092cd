#include "base/text.h"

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
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace checker
