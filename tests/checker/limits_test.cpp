// The manual page, the README and --help state the limits' defaults in
// words: each statement, written from the struct that holds them, must be
// there, so that a default changed in one place only fails.
#include "run/limits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/sandbox.h"

using namespace checker;

namespace {

// The text of a document as one line: in a manual page, the requests at
// line starts (.B, .BR, ...); the escapes \- and \&, quotes and backticks
// taken out, and every run of blanks and line ends one space.
std::string prose(std::istream& in, bool roff) {
    // Line ends become blanks here, so a sentence the document breaks over two lines still matches
    // a statement written as one line.
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // Only the request's name goes, its arguments stay: ".B text" leaves " text". A request
        // without a blank, such as ".PP", makes find return npos, and std::min turns that into the
        // line's length, so the whole line is erased.
        if (roff && !line.empty() && line[0] == '.')
            line.erase(0, std::min(line.find(' '), line.size()));
        text += line + " ";
    }
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both escapes are undone even when roff is false; "\-" leaves "-" and "\&" leaves
        // nothing. The ++i below steps over the second character, which would otherwise be copied
        // as well. A backslash before any other character is kept as it stands.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == '&')) {
            if (text[++i] == '-') plain += '-';
        } else if (text[i] == '`' || text[i] == '"') {
        } else if (text[i] == ' ' || text[i] == '\t') {
            // The test looks at what was kept, not at the previous character of the input, so
            // blanks on both sides of a dropped quote or backtick still become one.
            if (plain.empty() || plain.back() != ' ') plain += ' ';
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// The stream's default format drops trailing zeros, so 10.0 gives "10" and 0.5 gives "0.5", where
// std::to_string would give "10.000000". It keeps six significant digits, and a million would come
// out as "1e+06".
std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// 1,000 as the documents write a count.
std::string count(std::size_t value) {
    std::string digits = std::to_string(value);
    // Commas go in from the right, and at counts the digits still to the left of the last one:
    // 1234567 becomes "1234,567", then "1,234,567". Three digits or fewer stay as they are.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// How the documents write a small factor, or a second or so, in words; a
// value they have no words for fails.
std::string inWords(double value, const std::vector<std::pair<double, const char*>>& known) {
    // Exact comparison of doubles works because the values listed by the callers, 0.5 and small
    // whole numbers, have exact binary forms.
    for (const auto& k : known)
        if (k.first == value) return k.second;
    // This failure does not end the test: the "?" goes into the statement, and the other
    // statements are still checked.
    ADD_FAILURE() << "no words for " << value << ": update the documents and this test";
    return "?";
}
std::string times(double value) {
    return inWords(value, {{1, "one"}, {2, "two"}, {3, "three"}, {10, "ten"}});
}
// The unit is part of the phrase here, while after times() the statement itself adds "second" or
// "times".
std::string aSecond(double value) {
    return inWords(value, {{0.5, "half a second"}, {1, "a second"}});
}

// The match is exact in case and punctuation, so statements must have the form prose() leaves:
// single blanks, no quotes or backticks. EXPECT rather than ASSERT lets one run report every
// missing statement.
void expectStated(const std::string& document, const std::string& text,
                  const std::vector<std::string>& statements) {
    for (const std::string& statement : statements)
        EXPECT_NE(text.find(statement), std::string::npos)
            << document << " does not say \"" << statement << "\"";
}

std::string documentText(const std::string& path, bool roff) {
    std::ifstream in(path);
    // An unreadable file gives empty text, so each of its statements is reported missing after
    // this message.
    EXPECT_TRUE(in) << "cannot read " << path;
    return prose(in, roff);
}

// What the checker's --help prints.
std::string helpText() {
    std::string text;
    // The pipe carries standard output only; help printed to standard error would not be found.
    FILE* help = popen(CHECKER_PROGRAM " --help", "r");
    if (help == nullptr) return text;
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, help)) > 0;)
        text.append(buffer, got);
    // pclose waits for the program and returns its wait status, which is 0 only for a normal exit
    // with code 0.
    EXPECT_EQ(pclose(help), 0);
    std::istringstream in(text);
    return prose(in, false);
}

}  // namespace

TEST(Limits, theManualStatesTheDefaults) {
    // A default-constructed Limits holds the defaults themselves. Memory is kept in bytes and
    // stated in MiB, hence the shift by 20: 268435456 would read "256".
    const Limits l;
    expectStated(
        MANUAL_PAGE, documentText(MANUAL_PAGE, true),
        {
            "the first " + sizeText(l.errorsKept) + " of the program's standard error",
            "is up to " + number(l.mibPerCpuLimit) + " MiB, " + number(l.cpuSeconds) +
                " by default and at least " + number(shortestCpuSeconds),
            "the limit once per " + number(l.mibPerCpuLimit) + " MiB",
            "limited to " + times(l.wallFactor) + " times its budget plus " +
                times(l.wallExtraSeconds) + " second",
            "still running " + aSecond(l.graceSeconds) + " after its input ended, or neither " +
                "wrote nor read for " + aSecond(l.quietAfterDifferenceSeconds),
            "Memory of one run, " + std::to_string(l.memoryBytes >> 20) + " by default",
            "up to " + sizeText(l.keptAfterDifference) + " past the reference's length (beyond " +
                sizeText(l.keptAfterDifference) + " after the difference",
            "within " + number(l.buildSeconds) + " s of wall time",
            "the compiler's first " + std::to_string(l.compilerLinesKept) + " lines",
            "block may take, " + number(l.shrink.seconds) + " by default",
            "after " + std::to_string(l.shrink.runs) + " runs of the program",
            "CPU time, or " + times(l.shrink.wallFactor) + " times that of wall time",
            "by default " + number(l.studentFactor) + " times the time limit times the number of",
            "a private " + sizeText(l.tmpBytes) + " /tmp",
            "a " + sizeText(l.tmpBytes) + " /dev/shm",
            "files up to " + sizeText(l.fileBytes) + ", no core files, and at most " +
                std::to_string(l.processes) + " processes",
            "more than " + count(l.copy.files) + " files or " + sizeText(l.copy.bytes),
            "(default " + std::to_string(sandbox::defaultUser) + ", nobody)",
        });
}

// Backticks are dropped before the search, so an option set as code still matches, but other
// markup, such as asterisks inside a statement, would break it.
TEST(Limits, theReadmeStatesTheDefaults) {
    const Limits l;
    expectStated(
        README_FILE, documentText(README_FILE, false),
        {
            "the first " + sizeText(l.errorsKept) + " of your program's standard error",
            "default " + number(l.cpuSeconds) + ", at least " + number(shortestCpuSeconds) +
                ", for a transcript of up to " + number(l.mibPerCpuLimit) +
                " MiB; a longer one gets it once per " + number(l.mibPerCpuLimit) + " MiB",
            "wall time " + times(l.wallFactor) + " times that plus " + times(l.wallExtraSeconds) +
                " second",
            "--memory-limit MIB (address space, default " + std::to_string(l.memoryBytes >> 20) +
                ")",
            "a private temporary folder of " + sizeText(l.tmpBytes) + " as /tmp",
            "a /dev/shm of " + sizeText(l.tmpBytes),
            "files up to " + sizeText(l.fileBytes) + ", no core files, and at most " +
                std::to_string(l.processes) + " processes",
            "more than " + count(l.copy.files) + " files or " + sizeText(l.copy.bytes),
            "by default " + number(l.studentFactor) + " times the time limit times the sessions",
        });
}

TEST(Limits, theHelpStatesTheDefaults) {
    const Limits l;
    expectStated(
        "--help", helpText(),
        {
            "CPU time of one run (default " + number(l.cpuSeconds) + ", at least " +
                number(shortestCpuSeconds) + ") for a transcript of up to " +
                number(l.mibPerCpuLimit) + " MiB; a longer one gets it once per " +
                number(l.mibPerCpuLimit) + " MiB",
            "wall time is limited to " + times(l.wallFactor) + " times that plus " +
                times(l.wallExtraSeconds) + " second",
            "memory cgroup (default " + std::to_string(l.memoryBytes >> 20) + "; 0 for none)",
            "this uid (default " + std::to_string(sandbox::defaultUser) + ", nobody)",
            "may take (default " + number(l.shrink.seconds) + "; " + times(l.shrink.wallFactor) +
                " times that of wall time, and at most " + std::to_string(l.shrink.runs) + " runs)",
            "(default: " + number(l.studentFactor) + " times the time limit times the sessions)",
        });
}
