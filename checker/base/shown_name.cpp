/*
 * Decides byte by byte whether a name needs quoting, and measures text by the bytes that start a
 * character, so that counting and cutting agree on columns.
 */
#include "base/shown_name.h"

#include <algorithm>

#include "base/visible.h"

namespace checker {

namespace {

bool startsCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

std::string shownName(const std::string& name) {
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return visible(name);
    }
    return name;
}

std::size_t widthOf(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), startsCharacter));
}

std::string cutToWidth(const std::string& text, std::size_t width) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // With width 3, "Zo\xC3\xABx" is cut at byte 4, before the x: the byte \xAB starts no
        // column.
        if (startsCharacter(text[at]) && ++columns > width) return text.substr(0, at);
    }
    return text;
}

}  // namespace checker
