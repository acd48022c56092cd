/*
 * Turns the results of a run into text for a person and JSON for a program. Both writers walk the
 * results in order and count the sessions that passed; the failures are the rest. The text gives a
 * passed session one line and a failed one a block ending in a shell pipeline that feeds the same
 * input to the candidate again. Input spelled out in that pipeline goes through two layers: its
 * bytes are escaped for printf, then the whole format is quoted for the shell.
 */
#include "report.h"

#include <cctype>
#include <cstring>

namespace {

// How many of the lines typed before a difference the report shows.
const std::size_t typedShown = 8;

// A printf format that writes `bytes` exactly, quoted for a shell.
std::string printfFormat(const std::string& bytes) {
    std::string format;
    for (unsigned char c : bytes) {
        if (c == '\n')
            format += "\\n";
        else if (c == '\\')
            format += "\\\\";
        else if (c == '%')
            format += "%%";
        else if (c < 0x20 || c >= 0x7f) {
            // Three octal digits are written each time, so a digit that follows in the input
            // cannot join the escape: bytes 27 and '7' give \0337. The 0 at the end makes the
            // array a C string for +=.
            const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                   static_cast<char>('0' + ((c >> 3) & 7)),
                                   static_cast<char>('0' + (c & 7)), 0};
            format += digits;
        } else
            format += static_cast<char>(c);
    }
    return shellQuoted(format);
}

// A command that writes the session's input: printf for a short one.
std::string rerunInput(const Session& session, const std::string& checker) {
    if (!session.file.empty()) return "cat " + shellQuoted(session.file);
    // The limit counts bytes before escaping: 200 control bytes make a format of 800 characters. A
    // longer input is left to the checker's own option.
    if (session.input.size() <= 200) return "printf " + printfFormat(session.input);
    return checker + " --input-of " + session.name;
}

std::string jsonString(const std::string& text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            json += '\\', json += static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7f) {
            const char* hex = "0123456789abcdef";
            json += "\\u00";
            json += hex[c >> 4];
            json += hex[c & 15];
        } else
            json += static_cast<char>(c);
    }
    return json + "\"";
}

std::string jsonOrNull(const std::string& text) {
    return text.empty() ? "null" : jsonString(text);
}

}  // namespace

std::string shellQuoted(const std::string& word) {
    // An empty word starts as not plain: it must come out as '', or the shell would see no
    // argument at all.
    bool plain = !word.empty();
    for (char c : word)
        plain =
            plain && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+=:,@", c));
    if (plain) return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so each ' closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void writeReport(std::ostream& out, const std::string& command, const std::string& checker,
                 const std::vector<SessionResult>& results) {
    std::size_t passed = 0;
    bool legendShown = false;
    for (const SessionResult& result : results) {
        const Verdict& v = result.verdict;
        if (v.outcome == Outcome::passed) {
            ++passed;
            out << "pass  " << result.session.name;
            if (!v.note.empty()) out << "  (" << v.note << ")";
            out << "\n";
            continue;
        }
        out << "FAIL  " << result.session.name << ": " << outcomeName(v.outcome);
        if (!v.note.empty()) out << " (" << v.note << ")";
        out << "\n";
        out << "      input so far:";
        if (v.typed.empty()) out << " nothing";
        // The last lines typed are the ones that led to the difference.
        const std::size_t first = v.typed.size() > typedShown ? v.typed.size() - typedShown : 0;
        // With 11 lines typed, first is 3: the report says "3 lines before" and shows the last 8.
        // With 8 or fewer it is 0 and all are shown.
        if (first > 0) out << " (" << first << " lines before)";
        for (std::size_t i = first; i < v.typed.size(); ++i) out << " " << v.typed[i];
        out << "\n";
        if (v.line > 0) {
            out << "      line " << v.line << " of the transcript:\n";
            out << "        expected: " << v.expected << "\n";
            out << "        got:      " << v.got << "\n";
            // The 18 spaces match the width of the labels above, so a caret of 0 points at the
            // first character of both texts.
            out << "                  " << std::string(v.caret, ' ') << "^\n";
            // The legend is written once per report, under the first failure that has lines to
            // compare.
            if (!legendShown) out << "        " << visibleLegend << "\n";
            legendShown = true;
        }
        if (!v.hint.empty()) out << "      hint: " << v.hint << "\n";
        out << "      rerun: " << rerunInput(result.session, checker) << " | " << command << "\n";
    }
    out << passed << " passed, " << results.size() - passed << " failed\n";
}

void writeJson(std::ostream& out, const std::string& program,
               const std::vector<SessionResult>& results) {
    std::size_t passed = 0;
    for (const SessionResult& result : results) passed += result.verdict.outcome == Outcome::passed;
    out << "{\"program\": " << jsonString(program) << ", \"passed\": " << passed
        << ", \"failed\": " << results.size() - passed << ", \"sessions\": [";
    for (std::size_t i = 0; i < results.size(); ++i) {
        const Verdict& v = results[i].verdict;
        out << (i ? ", " : "") << "{\"name\": " << jsonString(results[i].session.name)
            << ", \"outcome\": \"" << outcomeName(v.outcome)
            << "\", \"line\": " << (v.line > 0 ? std::to_string(v.line) : "null")
            << ", \"expected\": " << jsonOrNull(v.expected) << ", \"got\": " << jsonOrNull(v.got)
            << ", \"hint\": " << jsonOrNull(v.hint) << ", \"note\": " << jsonOrNull(v.note) << "}";
    }
    out << "]}\n";
}
