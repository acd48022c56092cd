/*
 * Maps each byte on its own to printable ASCII and joins the results between double quotes.
 * Backslash, quote and dollar sign are escaped because the form uses them as marks itself, so a
 * literal one stays distinct.
 */
#include "base/visible.h"

namespace checker {

std::string visibleByte(unsigned char c) {
    switch (c) {
        case '\n':
            return "$";
        case '\t':
            return "\\t";
        case '\r':
            return "\\r";
        case '\0':
            return "\\0";
        case '\\':
            return "\\\\";
        case '"':
            return "\\\"";
        case '$':
            return "\\$";
        default:
            break;
    }
    if (c < 0x20 || c >= 0x7f) {
        const char* hex = "0123456789ABCDEF";
        // The high four bits come first: 0xC3 takes hex[12] and hex[3], giving \xC3.
        return std::string("\\x") + hex[c >> 4] + hex[c & 15];
    }
    return std::string(1, static_cast<char>(c));
}

std::string visible(const std::string& bytes) {
    std::string text = "\"";
    for (unsigned char c : bytes) text += visibleByte(c);
    return text + "\"";
}

const char* const visibleLegend =
    "(\"$\" is a line end; \\t tab, \\r CR, \\0 a zero byte, \\xNN a byte 0x80 or above or "
    "another control byte; \\\\ \\\" \\$ stand for \\ \" $)";

}  // namespace checker
