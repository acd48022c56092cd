/*
 * Writes the results of a class as JUnit XML in two passes over the students: the first adds up
 * the totals, which the root element needs before any suite is written, and the second writes a
 * suite per student. writeCase writes the testcases, and names, messages and reports go through
 * escaped on their way, as an attribute value or as element text. message condenses a verdict into
 * one line, while writeBlock gives the long report. The counts of the two passes have to follow
 * the same rules, or the totals would not match the suites.
 */
#include "grading/platforms/junit.h"

#include <cstdio>
#include <sstream>

namespace checker {

namespace {

// The length of the UTF-8 sequence at `at` that XML 1.0 can hold, or 0.
std::size_t xmlCharLength(const std::string& text, std::size_t at) {
    // Read as unsigned, since where char is signed a byte such as 0xC3 would be negative and pass
    // for ASCII.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    // The mask 0xFE further down clears the lowest bit of the third byte, so one comparison with
    // 0xBE catches both BE and BF.
    const std::size_t length = utf8Length(text, at);
    // U+FFFE and U+FFFF, EF BF BE and EF BF BF, are not XML characters.
    if (length == 3 && static_cast<unsigned char>(text[at]) == 0xEF &&
        static_cast<unsigned char>(text[at + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[at + 2]) & 0xFE) == 0xBE)
        return 0;
    return length;
}

// Declared ahead because writeCase calls it before its definition.
std::string escaped(const std::string& text, bool inAttribute);

// The leading space is part of the result, so calls can follow one another. `name` is not escaped
// and has to be a plain XML name.
std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xmlText(value) + "\"";
}

// The one line that a report tool shows beside the case.
std::string message(const Verdict& v) {
    std::string text = outcomeName(v.outcome);
    if (!v.decided.note.empty()) text += " (" + v.decided.note + ")";
    if (v.shown.line > 0)
        text += ": line " + std::to_string(v.shown.line) + " expected " + v.shown.expected +
                ", got " + v.shown.got;
    if (!v.decided.hintId.empty()) text += "; hint: " + v.decided.hintId;
    return text;
}

// A null `element` marks a passed session: the testcase closes itself, and type, summary and body
// are not used. Otherwise `element` is the tag, failure or error, that wraps the body.
void writeCase(std::ostream& out, const std::string& student, const std::string& name, double time,
               const char* element, const std::string& type, const std::string& summary,
               const std::string& body) {
    out << "    <testcase" << attribute("classname", student) << attribute("name", name)
        << " time=\"" << secondsText(time) << "\"";
    if (element == nullptr) {
        out << "/>\n";
        return;
    }
    out << ">\n      <" << element << attribute("type", type) << attribute("message", summary)
        << ">" << escaped(body, false) << "</" << element << ">\n    </testcase>\n";
}

// Line ends and tabs stay as they are in an element's text, where a parser
// keeps them; in an attribute it would turn them into spaces.
std::string escaped(const std::string& text, bool inAttribute) {
    std::string xml;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = xmlCharLength(text, at);
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // Only one byte is skipped here, so a good character right after a bad byte is still read
        // as a whole.
        if (length == 0) {
            // The longest form, such as \x1F, takes four characters and the closing zero. The
            // format for a zero byte has no conversion, and snprintf ignores the spare argument.
            char shown[8];
            std::snprintf(shown, sizeof shown, c == 0 ? "\\0" : "\\x%02X", c);
            xml += shown;
            ++at;
            continue;
        }
        switch (c) {
            case '&':
                xml += "&amp;";
                break;
            case '<':
                xml += "&lt;";
                break;
            case '>':
                xml += "&gt;";
                break;
            case '"':
                xml += "&quot;";
                break;
            case '\n':
                xml += inAttribute ? "&#10;" : "\n";
                break;
            case '\r':
                // A reference in element text too, because an XML parser turns a bare CR into a
                // line feed.
                xml += "&#13;";
                break;
            case '\t':
                xml += inAttribute ? "&#9;" : "\t";
                break;
            default:
                xml.append(text, at, length);
        }
        // Steps over a multi-byte character in one go; its first byte is above 0x7F, so it matches
        // no case and the default copies it whole.
        at += length;
    }
    return xml;
}

}  // namespace

// Uses the stricter attribute form, whose references are just as valid in element text.
std::string xmlText(const std::string& text) {
    return escaped(text, true);
}

void writeJunit(std::ostream& out, const std::vector<StudentResult>& students) {
    std::size_t tests = 0, failures = 0, errors = 0;
    double time = 0;
    for (const StudentResult& student : students) {
        time += student.seconds;
        // A student who was not graded counts as one test and one error, to match the single
        // testcase `compiles` or `runs` written below.
        if (student.status != StudentStatus::graded) {
            ++tests, ++errors;
            continue;
        }
        for (const SessionResult& result : student.results) {
            ++tests;
            const Outcome outcome = result.verdict.outcome;
            // The comparisons add 0 or 1. A session that did not pass lands in exactly one of the
            // two counts: wrong output in failures, any other outcome in errors.
            failures += outcome == Outcome::wrongOutput;
            errors += outcome != Outcome::wrongOutput && outcome != Outcome::passed;
        }
    }
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuites name=\"hashtable-check\" tests=\"" << tests << "\" failures=\"" << failures
        << "\" errors=\"" << errors << "\" time=\"" << secondsText(time) << "\">\n";
    for (const StudentResult& student : students) {
        std::size_t suiteFailures = 0, suiteErrors = 0;
        for (const SessionResult& result : student.results) {
            const Outcome outcome = result.verdict.outcome;
            suiteFailures += outcome == Outcome::wrongOutput;
            suiteErrors += outcome != Outcome::wrongOutput && outcome != Outcome::passed;
        }
        // Without a graded run the suite reports 1 test and 1 error in place of the counts from
        // results, as the totals above do.
        const bool ran = student.status == StudentStatus::graded;
        out << "  <testsuite" << attribute("name", student.name) << " tests=\""
            << (ran ? student.results.size() : 1) << "\" failures=\"" << suiteFailures
            << "\" errors=\"" << (ran ? suiteErrors : 1) << "\" time=\""
            << secondsText(student.seconds) << "\">\n"
            << "    <properties><property name=\"score\" value=\"" << pointsText(student.score)
            << "\"/><property name=\"max_score\" value=\"" << pointsText(student.maxScore)
            << "\"/></properties>\n";
        if (student.status == StudentStatus::compileError) {
            writeCase(out, student.name, "compiles", student.seconds, "error", "compile_error",
                      "does not compile", student.buildOutput);
        } else if (student.status == StudentStatus::cannotRun) {
            writeCase(out, student.name, "runs", student.seconds, "error", "cannot_run",
                      student.why, student.why + "\n");
        }
        for (const SessionResult& result : student.results) {
            const Verdict& v = result.verdict;
            if (v.outcome == Outcome::passed) {
                writeCase(out, student.name, result.session.name, v.measured.wallSeconds, nullptr,
                          "", "", "");
                continue;
            }
            std::ostringstream block;
            writeBlock(block, result, student.context);
            // The legend goes into the case itself, and only where its verdict shows a line.
            if (v.shown.line > 0) block << visibleLegend << "\n";
            writeCase(out, student.name, result.session.name, v.measured.wallSeconds,
                      v.outcome == Outcome::wrongOutput ? "failure" : "error",
                      outcomeName(v.outcome), message(v), block.str());
        }
        out << "  </testsuite>\n";
    }
    out << "</testsuites>\n";
}

}  // namespace checker
