// The manual page, the README and --help state the limits' defaults in
// words: each statement, written from the limits' defaults (the manual's
// from the table of the limits), must be there, so that a default changed in
// one place only fails.
#include "run/limit_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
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
    for (const auto& k : known)
        if (k.first == value) return k.second;
    ADD_FAILURE() << "no words for " << value << ": update the documents and this test";
    return "?";
}
std::string times(double value) {
    return inWords(value, {{1, "one"}, {2, "two"}, {3, "three"}, {10, "ten"}});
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

// Every row of the limits' table is documented: the manual says what its
// row says of it, with today's default, and an option has its entry there,
// its lines of --help and a place in the regrade key.
TEST(Limits, everyLimitIsDocumented) {
    const Limits defaults;
    std::ifstream page(MANUAL_PAGE);
    const std::string manual((std::istreambuf_iterator<char>(page)), {});
    std::istringstream manualLines(manual);
    const std::string text = prose(manualLines, true);
    std::string help;
    FILE* out = popen(CHECKER_PROGRAM " --help", "r");
    ASSERT_NE(out, nullptr);
    char buffer[4096];
    for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, out)) > 0;)
        help.append(buffer, got);
    EXPECT_EQ(pclose(out), 0);
    EXPECT_EQ(help.find('{'), std::string::npos) << "a slot of --help left empty";
    for (const LimitRow& row : limitTable()) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.manual, nullptr);
        std::istringstream phrases(fillLimits(row.manual, defaults));
        for (std::string phrase; std::getline(phrases, phrase);) {
            EXPECT_FALSE(phrase.empty());
            EXPECT_NE(text.find(phrase), std::string::npos)
                << "the manual does not say \"" << phrase << "\"";
        }
        if (row.option == nullptr) continue;
        ASSERT_NE(row.help, nullptr);
        ASSERT_NE(row.needs, nullptr);
        ASSERT_NE(row.word, nullptr);
        const std::string lines = fillLimits(row.help, defaults);
        EXPECT_EQ(lines.rfind(std::string("  ") + row.option + " ", 0), 0u) << lines;
        EXPECT_NE(help.find(lines), std::string::npos) << "--help lacks:\n" << lines;
        EXPECT_NE(manual.find("\n.TP\n" + manualEntry(row) + "\n"), std::string::npos)
            << "no entry " << manualEntry(row) << " in the manual";
        EXPECT_NE(row.key, KeyPlace::fixed) << "an option's limit left out of the regrade key";
    }
    expectStated(MANUAL_PAGE, text,
                 {"(default " + std::to_string(sandbox::defaultUser) + ", nobody)"});
}

// An option of a limit takes what its row says and refuses the rest,
// leaving the limit as it was.
TEST(Limits, optionsReadTheirValues) {
    const struct Case {
        const char* row;
        const char* text;
        bool taken;
        double value;
    } cases[] = {
        {"cpu", "2.5", true, 2.5},  {"cpu", "0.1", true, 0.1},
        {"cpu", "0.09", false, 0},  {"cpu", "0", false, 0},
        {"cpu", "5s", false, 0},    {"cpu", "1e6", false, 0},
        {"memory", "0", true, 0},   {"memory", "1.5", true, 1.5 * 1048576},
        {"memory", "-1", false, 0}, {"student", "30", true, 30},
        {"student", "0", false, 0}, {"shrink", "0.5", true, 0.5},
        {"shrink", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.text);
        const LimitRow* row = findLimit(c.row);
        ASSERT_NE(row, nullptr);
        Limits limits;
        EXPECT_EQ(readLimitOption(*row, c.text, limits), c.taken);
        EXPECT_EQ(row->field.get(limits), c.taken ? c.value : row->field.get(Limits()));
    }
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
