/*
 * Turns arbitrary bytes into text that a page shows as characters, and builds the links, ids and
 * numbers around it. The escapers walk their input from left to right: a byte of 0x80 or above is
 * first tried as a UTF-8 character, and where that fails the single byte is written as an escape
 * and the walk resumes at the next one. visibleWordHtml passes what it does not treat itself to
 * visibleHtml, which escapes through htmlEscaped. Link and id builders share the same hex digits
 * but mark their escapes differently.
 */
#include "html/html_text.h"

#include <cstdio>
#include <map>

#include "base/utf8.h"
#include "judge/verdict.h"

namespace checker {

namespace {

const char* const hexDigits = "0123456789ABCDEF";

// The parameter is unsigned because a negative char would index before hexDigits. 0xC3 splits into
// 12 and 3, giving \xC3.
std::string hexByte(unsigned char c) {
    return std::string("\\x") + hexDigits[c >> 4] + hexDigits[c & 15];
}

// Working on one source character at a time means that the & of a reference just written is not
// escaped again.
void appendEscaped(std::string& out, char c) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
    }
}

// The length of the UTF-8 character at `at`, or 0 where the bytes are not
// one that HTML may hold: overlong forms, surrogates, code points beyond
// U+10FFFF, the C1 controls and the noncharacters are refused.
std::size_t utf8Length(std::string_view text, std::size_t at) {
    std::uint32_t code = 0;
    const std::size_t length = utf8Sequence(text, at, code);
    // A length of 0 tells the callers to step over one byte only, so a broken sequence does not
    // swallow a valid character behind it.
    if (length < 2 || (code >= 0x80 && code <= 0x9F)) return 0;
    // The mask drops the plane and the lowest bit, so it catches the last two code points of every
    // plane, such as U+1FFFE and U+1FFFF.
    if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) return 0;
    return length;
}

}  // namespace

std::string htmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8Length(text, i);
            if (length == 0) {
                out += hexByte(c);
                ++i;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            out += hexByte(c);
        else
            appendEscaped(out, static_cast<char>(c));
        ++i;
    }
    return out;
}

std::string visibleHtml(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = c >= 0x80 ? utf8Length(bytes, i) : 0;
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        // The text report's token for the byte, without its quotes; a quote
        // needs no escape where no quotes surround the text.
        const std::string shown = visible(std::string(1, static_cast<char>(c)));
        const std::string token = shown.substr(1, shown.size() - 2);
        // The token is escaped after visible() has run, since a plain < or & comes back as itself
        // and would otherwise be markup.
        out += token == "\\\"" ? "&quot;" : htmlEscaped(token);
        ++i;
    }
    return out;
}

namespace {

// The code point of the UTF-8 character of `length` bytes at `at`.
std::uint32_t codePoint(std::string_view text, std::size_t at, std::size_t length) {
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // E2 80 8B gives 2, then 0x80, then 0x200B. Only a length that utf8Length accepted, never 0,
    // may come in here.
    std::uint32_t code = static_cast<unsigned char>(text[at]) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = code << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return code;
}

// Characters that a browser draws as nothing or as a blank: the spaces of
// Unicode, the format characters and the default-ignorable ones.
bool showsAsNothing(std::uint32_t c) {
    return c == 0xA0 || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F || c == 0x1160 ||
           c == 0x1680 || c == 0x17B4 || c == 0x17B5 || (c >= 0x180B && c <= 0x180F) ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1D173 && c <= 0x1D17A) ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

}  // namespace

std::string visibleWordHtml(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = c >= 0x80 ? utf8Length(bytes, i) : 0;
        if (c == ' ') {
            out += "<span class=\"sp\">&#9251;</span>";
            ++i;
        } else if (length > 0 && showsAsNothing(codePoint(bytes, i, length))) {
            // Sixteen bytes are ample: the longest code point has six hex digits, which makes ten
            // characters and the terminator.
            char code[16];
            std::snprintf(code, sizeof code, "\\u{%04X}", codePoint(bytes, i, length));
            out += code;
            i += length;
        } else {
            // An invalid byte goes on alone and becomes \xNN; a valid character goes on whole,
            // because visibleHtml decodes it again.
            const std::size_t n = length > 0 ? length : 1;
            out += visibleHtml(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Already HTML: escaping it again would show the reference for the space sign as literal text.
const char* const wordLegend =
    "In inputs and keys, &#9251; is a space and \\u{XXXX} a character that shows as nothing "
    "or as a blank.";

const char* const pageLegend =
    "($ is a line end; \\t tab, \\r CR, \\0 a zero byte, \\xNN a byte that is not part of a "
    "UTF-8 character, or another control byte; \\\\ and \\$ stand for \\ and $)";

std::size_t utf8Cut(std::string_view text, std::size_t size) {
    if (size >= text.size()) return text.size();
    // Back over continuation bytes to the start of the character that the
    // cut would split, if it is one.
    std::size_t at = size;
    while (at > 0 && size - at < 3 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    // Bytes that form no valid character are cut at `size` exactly. For E2 82 AC cut to 2, `at`
    // has gone back to 0 and the length is 3, which reaches past 2, so the result is 0.
    const std::size_t length = utf8Length(text, at);
    return length > 0 && at + length > size ? at : size;
}

std::string urlSegment(std::string_view text) {
    std::string out;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain)
            out += ch;
        else
            out += std::string("%") + hexDigits[c >> 4] + hexDigits[c & 15];
    }
    return out;
}

std::string numberText(std::int64_t n) {
    // Adding 1 before negating keeps the lowest int64 from overflowing; the 1 is put back in
    // unsigned arithmetic. -1692 goes through 1691 to 1692.
    return n < 0 ? "-" + withCommas(static_cast<std::uint64_t>(-(n + 1)) + 1)
                 : withCommas(static_cast<std::uint64_t>(n));
}

std::string counted(std::uint64_t n, const char* one, const char* many) {
    return withCommas(n) + " " + (n == 1 ? one : many);
}

std::string idSegment(std::string_view text) {
    std::string out;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // The hyphen is not plain here, unlike in urlSegment: it introduces each escape, so a
        // literal one must become -2D to keep different texts apart.
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (plain)
            out += ch;
        else
            out += std::string("-") + hexDigits[c >> 4] + hexDigits[c & 15];
    }
    return out;
}

std::string mistakeAnchor(std::string_view mistake) {
    return "mistake-" + idSegment(mistake);
}

std::string studentPageLink(std::string_view student) {
    // Relative to a page that sits beside the students directory: "a b" gives
    // "students/a%20b/report.html". A slash in the name becomes %2F and adds no path level.
    return "students/" + urlSegment(student) + "/report.html";
}

std::string mistakeLink(std::string_view student, std::string_view mistake) {
    // The anchor holds only letters, digits, _ and -, so it needs no percent escapes after the #.
    return studentPageLink(student) + "#" + mistakeAnchor(mistake);
}

std::string withCommas(std::uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in 1692 that is before
        // the 6. The test on i keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace checker
