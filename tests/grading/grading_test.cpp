// The teacher's side in pieces: the points file, the escapes of the CSV and
// XML files, and the build of a submission with a stand-in compiler that
// records what it was given, fails, floods or hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "grading/class_mistakes.h"
#include "grading/platforms/grades_csv.h"
#include "grading/platforms/junit.h"
#include "grading/points.h"
#include "grading/result_record.h"
#include "grading/roster.h"
#include "report/report.h"
#include "run/limit_table.h"
#include "submission/submission.h"
#include "submission/submission_copy.h"
#include "submission/submission_hash.h"

using namespace checker;

namespace {

// A grading whose sessions are "a" and "b", else as the options leave it.
void twoSessions(Grading& grading) {
    grading.sessions = {{"a", "10\ncat\n", ""}, {"b", "10\nact\n", ""}};
}

// Whatever changes what a grade would be changes the key of the records, so
// that a regrade grades again; the same grading gives the same key.
TEST(Record, keyChangesWithWhatChangesAGrade) {
    unsetenv("CXX");
    Grading base;
    twoSessions(base);
    const std::string key = gradingKey(base);
    const std::pair<const char*, std::function<void(Grading&)>> changes[] = {
        {"strict", [](Grading& g) { g.options.strict = true; }},
        {"time limit", [](Grading& g) { g.check.limits.cpuSeconds = 2; }},
        {"memory limit", [](Grading& g) { g.check.limits.memoryBytes = 1ULL << 30; }},
        {"limits of the sandbox",
         [](Grading& g) { g.context.sandboxed = true, g.context.limitsLine = "64 processes"; }},
        {"student budget", [](Grading& g) { g.check.limits.studentSeconds = 30; }},
        {"entry", [](Grading& g) { g.options.entry = "solution.py"; }},
        {"build time", [](Grading& g) { g.check.limits.buildSeconds = 10; }},
        {"environment", [](Grading& g) { g.check.run.environment = {"LC_ALL=C"}; }},
        {"smallest inputs", [](Grading& g) { g.shrink = true; }},
        {"a session's input", [](Grading& g) { g.sessions[1].input = "10\ndog\n"; }},
        {"a session's name", [](Grading& g) { g.sessions[1].name = "c"; }},
        {"the sessions' order", [](Grading& g) { std::swap(g.sessions[0], g.sessions[1]); }},
        {"the compiler", [](Grading&) { setenv("CXX", "clang++-99", 1); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        Grading changed;
        twoSessions(changed);
        EXPECT_EQ(gradingKey(changed), key);
        change(changed);
        EXPECT_NE(gradingKey(changed), key);
        unsetenv("CXX");
    }
    Grading shrinking, longer;
    twoSessions(shrinking);
    twoSessions(longer);
    shrinking.shrink = longer.shrink = true;
    longer.check.limits.shrink.seconds = 5;
    EXPECT_NE(gradingKey(shrinking), gradingKey(longer));
    // Every limit that an option can set, each where its row places it.
    for (const LimitRow& row : limitTable()) {
        if (row.key == KeyPlace::fixed) continue;
        SCOPED_TRACE(row.name);
        Grading before, after;
        twoSessions(before);
        twoSessions(after);
        before.shrink = after.shrink = row.key == KeyPlace::shrinking;
        row.field.set(after.check.limits, 2 * row.field.get(after.check.limits) + 1);
        EXPECT_NE(gradingKey(before), gradingKey(after));
    }
}

// A record is read back under its key and its sessions by name: one that
// names other sessions, or was written under another key, is not.
TEST(Record, readsBackOnlyWhatItsGradingWrote) {
    Grading grading;
    twoSessions(grading);
    StudentResult student;
    student.name = "alice";
    student.bytesHash = "0123456789abcdef";
    for (const Session& session : grading.sessions) {
        SessionResult result;
        result.session = session;
        result.verdict.outcome = session.name == "a" ? Outcome::passed : Outcome::wrongOutput;
        result.verdict.decided.note = "a note\nof two lines";
        if (session.name != "a") result.verdict.decided.lineKind = LineKind::loadFactor;
        student.results.push_back(result);
    }
    std::ostringstream record;
    writeRecord(record, student, gradingKey(grading), sessionsKey(grading));

    StudentResult read;
    std::istringstream same(record.str());
    ASSERT_TRUE(readRecord(same, gradingKey(grading), sessionsKey(grading), false, grading, read));
    EXPECT_EQ(read.bytesHash, student.bytesHash);
    ASSERT_EQ(read.results.size(), 2u);
    EXPECT_EQ(read.results[1].verdict.outcome, Outcome::wrongOutput);
    EXPECT_EQ(read.results[1].verdict.decided.note, "a note\nof two lines");
    EXPECT_EQ(read.results[1].verdict.decided.lineKind, LineKind::loadFactor);
    EXPECT_EQ(read.passed, 1u);

    std::istringstream otherKey(record.str());
    EXPECT_FALSE(readRecord(otherKey, "fedcba9876543210", sessionsKey(grading), false, grading, read));
    Grading renamed;
    twoSessions(renamed);
    renamed.sessions[1].name = "c";
    std::istringstream otherSessions(record.str());
    EXPECT_FALSE(
        readRecord(otherSessions, gradingKey(grading), sessionsKey(renamed), false, renamed, read));
    const std::string text = record.str();
    std::istringstream cut(text.substr(0, text.size() / 2));
    EXPECT_FALSE(readRecord(cut, gradingKey(grading), sessionsKey(grading), false, grading, read));
    // A kind of line no kind has is no record, whatever it once meant.
    std::string unknownKind = text;
    const std::string field = "line_kind 11\nload_factor\n";
    const std::size_t kind = unknownKind.find(field);
    ASSERT_NE(kind, std::string::npos);
    unknownKind.replace(kind, field.size(), "line_kind 11\nload_fucter\n");
    std::istringstream unknown(unknownKind);
    EXPECT_FALSE(readRecord(unknown, gradingKey(grading), sessionsKey(grading), false, grading, read));
    // A verdict kept under another session's name is no session's: with the
    // same keys, the two names swapped.
    std::string swapped = text;
    const std::size_t a = swapped.find("session 1\na\n"), b = swapped.find("session 1\nb\n");
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos);
    swapped[a + 10] = 'b';
    swapped[b + 10] = 'a';
    std::istringstream other(swapped);
    EXPECT_FALSE(readRecord(other, gradingKey(grading), sessionsKey(grading), false, grading, read));
}

// A roster is read as RFC 4180 has it, and refused, naming the line, where
// its rows could be read two ways.
TEST(Roster, readsEachRowOrSaysWhyNot) {
    Roster roster;
    std::string error;
    std::istringstream good(
        "\xEF\xBB\xBFname,id,email\r\nalice,1,a@x\r\n\"bob, jr\",\"2\"\"\",\"b\nx\"\n\ncarol,3,\n");
    ASSERT_TRUE(readRoster(good, "roster.csv", roster, error)) << error;
    EXPECT_EQ(roster.columns, (std::vector<std::string>{"name", "id", "email"}));
    ASSERT_EQ(roster.rows.size(), 3u);
    EXPECT_EQ(roster.rows[1], (std::vector<std::string>{"bob, jr", "2\"", "b\nx"}));
    EXPECT_EQ(roster.rows[2], (std::vector<std::string>{"carol", "3", ""}));
    ASSERT_NE(roster.rowOf("alice.cpp"), nullptr);
    EXPECT_EQ((*roster.rowOf("alice.cpp"))[1], "1");
    const std::pair<const char*, const char*> refused[] = {
        {"name,id\nalice,1\nalice,2\n", "roster.csv:3: alice is named twice"},
        {"name,id\nalice\n", "roster.csv:2: 1 fields where the header has 2"},
        {"name,id\nalice,1,x\n", "roster.csv:2: 3 fields where the header has 2"},
        {"name,id\n,1\n", "roster.csv:2: the entry's name is empty"},
        {"name,id\n\"alice,1\n", "a quote is not closed"},
        {"", "roster.csv: no header line"},
    };
    for (const auto& [text, why] : refused) {
        SCOPED_TRACE(text);
        Roster read;
        std::istringstream in(text);
        EXPECT_FALSE(readRoster(in, "roster.csv", read, error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
}

TEST(Points, of) {
    std::istringstream file(
        "\xef\xbb\xbf# the worked example counts three, and a byte order mark goes first\n"
        "worked_example_* 3 hidden\n"
        "load_factor_* 2   # every load factor\n"
        "\n"
        "load_factor_full_table 0.5 after_due_date\n"
        "worked_example_cat_act 4\n");
    Points points;
    std::string error;
    ASSERT_TRUE(readPoints(file, "points.txt", points, error)) << error;
    struct Case {
        const char* session;
        double points;
        const char* visibility;
    } cases[] = {
        {"worked_example_cat_act", 4, "hidden"},  // a later line wins; it says no visibility
        {"worked_example_dog", 3, "hidden"},
        {"load_factor_one_third", 2, "visible"},
        {"load_factor_full_table", 0.5, "after_due_date"},
        {"one_bucket", 1, "visible"},  // no line: 1 point, seen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        EXPECT_EQ(points.of(c.session), c.points);
        EXPECT_EQ(points.visibilityOf(c.session), c.visibility);
    }
    const std::vector<Session> sessions = {{"worked_example_cat_act", "", ""}};
    EXPECT_EQ(unmatchedRule(points, "points.txt", sessions),
              "points.txt:3: no session is named load_factor_*");
}

TEST(Points, readPointsRefuses) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"one_bucket\n", "points.txt:1: expected a session name"},
        {"# fine\none_bucket 2 3\n", "points.txt:2: the visibility of one_bucket must be"},
        {"one_bucket two\n", "points.txt:1: the points of one_bucket must be a number"},
        {"one_bucket -1\n", "points.txt:1: the points of one_bucket must be a number"},
        {"one_bucket nan\n", "points.txt:1: the points of one_bucket must be a number"},
        {"one_bucket inf\n", "points.txt:1: the points of one_bucket must be a number"},
        {"one_bucket 1e400\n", "points.txt:1: the points of one_bucket must be a number"},
        {"one_bucket 1e9\n", "points.txt:1: the points of one_bucket must be a number from 0 up "
                             "to below 1000000000, not 1e9"},
        {"one_bucket 2 secret\n", "points.txt:1: the visibility of one_bucket must be visible, "
                                  "hidden, after_due_date or after_published, not secret"},
        {"one_bucket 2 hidden 3\n", "points.txt:1: expected a session name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream file(c.text);
        Points points;
        std::string error;
        EXPECT_FALSE(readPoints(file, "points.txt", points, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(GradesCsv, csvField) {
    struct Case {
        std::string field, csv;
    } cases[] = {
        {"alice", "alice"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        // What a spreadsheet would run as a formula is made text.
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(1+1)", "'@SUM(1+1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"a=1", "a=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(csvField(c.field), c.csv);
    }
}

TEST(Junit, xmlText) {
    struct Case {
        std::string text, xml;
    } cases[] = {
        {"a<b & c>\"d\"", "a&lt;b &amp; c&gt;&quot;d&quot;"},
        {"tab\tline\ncr\r", "tab&#9;line&#10;cr&#13;"},
        {std::string("zero\0one\x01\x7f", 10), "zero\\0one\\x01\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xff\xfe", "\\xFF\\xFE"},                                        // not UTF-8
        {"\xc3", "\\xC3"},                                                 // cut short
        {"\xc0\xaf", "\\xC0\\xAF"},                                        // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                               // a surrogate
        {"\xef\xbf\xbe \xef\xbf\xbf", "\\xEF\\xBF\\xBE \\xEF\\xBF\\xBF"},  // U+FFFE, U+FFFF
        {"\xef\xbf\xbd", "\xef\xbf\xbd"},                                  // U+FFFD is fine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(xmlText(c.text), c.xml);
    }
}

// Names and texts reach JSON readers as UTF-8 where they are UTF-8, so that
// a join with a roster works; other bytes keep the byte form.
TEST(Json, jsonStringKeepsUtf8) {
    struct Case {
        std::string text, json;
    } cases[] = {
        {"Zo\xc3\xab Bront\xc3\xab.cpp", "\"Zo\xc3\xab Bront\xc3\xab.cpp\""},
        {"\xe2\x82\xac \xf0\x9f\x98\x80", "\"\xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string("\0\x01\n\x7f", 4), "\"\\u0000\\u0001\\u000a\\u007f\""},
        {"\xff\xc3", "\"\\u00ff\\u00c3\""},                  // not UTF-8, cut short
        {"\xc3\xa9\xa9", "\"\xc3\xa9\\u00a9\""},                // a stray byte after one
        {"\xc0\xaf \xed\xa0\x80", "\"\\u00c0\\u00af \\u00ed\\u00a0\\u0080\""},  // overlong, surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(jsonString(c.text), c.json);
    }
}

StudentResult student(const std::string& name, std::vector<std::string> mistakes,
                      const std::string& sources = "") {
    StudentResult result;
    result.name = name;
    result.mistakes = std::move(mistakes);
    result.sourcesHash = sources;
    return result;
}

// The most made mistake first, then by id; each with its students in the
// order given.
TEST(ClassMistakes, classMistakes) {
    const std::vector<StudentResult> students = {
        student("ann", {"time_limit", "listing"}),
        student("ben", {"signed_remainder"}),
        student("cal", {}),
        student("dee", {"signed_remainder", "listing"}),
        student("eve", {"listing"}),
    };
    const std::vector<ClassMistake> mistakes = classMistakes(students);
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"listing", {"ann", "dee", "eve"}},
        {"signed_remainder", {"ben", "dee"}},
        {"time_limit", {"ann"}},
    };
    ASSERT_EQ(mistakes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(mistakes[i].id, expected[i].first);
        EXPECT_EQ(mistakes[i].students, expected[i].second);
    }
    EXPECT_TRUE(classMistakes({student("cal", {})}).empty());
}

// A student who makes two mistakes together counts under each, once; one
// of two, not known which, stays as it is.
TEST(ClassMistakes, twoTogether) {
    const std::vector<StudentResult> students = {
        student("ann", {"signed_remainder+listing"}),
        student("ben", {"listing", "signed_remainder+listing"}),
        student("cal", {"crlf|listing"}),
    };
    const std::vector<ClassMistake> mistakes = classMistakes(students);
    ASSERT_EQ(mistakes.size(), 3u);
    EXPECT_EQ(mistakes[0].id, "listing");
    EXPECT_EQ(mistakes[0].students, (std::vector<std::string>{"ann", "ben"}));
    EXPECT_EQ(mistakes[1].id, "signed_remainder");
    EXPECT_EQ(mistakes[1].students, (std::vector<std::string>{"ann", "ben"}));
    EXPECT_EQ(mistakes[2].id, "crlf|listing");
}

// Groups of two or more, in the order of their first student; a student
// without a hash (no sources) is in none.
TEST(ClassMistakes, identicalGroups) {
    const std::vector<StudentResult> students = {
        student("ann", {}, "1"), student("ben", {}, "2"), student("cal", {}, ""),
        student("dee", {}, ""),  student("eve", {}, "1"), student("fay", {}, "2"),
        student("gus", {}, "3"),
    };
    const std::vector<std::vector<std::string>> expected = {{"ann", "eve"}, {"ben", "fay"}};
    EXPECT_EQ(identicalGroups(students), expected);
}

// Comments and layout go; literals stay byte for byte, a comment marker
// in one is no comment; what layout means (a directive's end, Python's
// statements and blocks) stays.
TEST(SubmissionHash, sourceTokens) {
    using Tokens = std::vector<std::string>;
    struct Case {
        std::string source;
        bool python;
        Tokens tokens;
    } cases[] = {
        {"int a; // x\n", false, {"int", "a", ";"}},
        {"int /* a\n b */ c;\n", false, {"int", "c", ";"}},
        {"s = \"// not, a comment\"; // one\n", false, {"s", "=", "\"// not, a comment\"", ";"}},
        {"c = '\\''; /* q */ d;\n", false, {"c", "=", "'\\''", ";", "d", ";"}},
        {"a=u8\"x y\"+R\"(p \" q)\"+1'000;", false,
         {"a", "=", "u8\"x y\"", "+", "R\"(p \" q)\"", "+", "1'000", ";"}},
        {"#define N 3\nint x;\n", false, {"#", "define", "N", "3", "\n", "int", "x", ";"}},
        {"x = 1  # one\nprint('#', x)\n", true,
         {"x", "=", "1", "\n", "print", "(", "'#'", ",", "x", ")", "\n"}},
        {"if a:\n    b(1,\n  2)\nc = '''x\n y'''\n", true,
         {"if", "a", ":", "\n", "\n{", "b", "(", "1", ",", "2", ")", "\n", "\n}", "c", "=",
          "'''x\n y'''", "\n"}},
        {"/* never closed\n", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(sourceTokens(c.source, c.python), c.tokens);
    }
}

// A folder of its own for each test, removed at the end.
class Build : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/grading-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const char* variable : {"CXX", "CXXFLAGS", "CC", "CFLAGS"}) unsetenv(variable);
    }
    void TearDown() override {
        for (const char* variable : {"CXX", "CXXFLAGS", "CC", "CFLAGS"}) unsetenv(variable);
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    void write(const std::string& name, const std::string& text, bool executable = false) {
        const std::string path = dir + "/" + name;
        std::string folder = path.substr(0, path.rfind('/'));
        mkdir(folder.c_str(), 0777);
        std::ofstream(path) << text;
        if (executable) chmod(path.c_str(), 0755);
    }
    std::string read(const std::string& name) {
        std::ifstream file(dir + "/" + name);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // A compiler that writes its arguments to `log`, one a line, then does
    // what `then` says, with "$out" the program it is to make.
    void fakeCompiler(const std::string& name, const std::string& then) {
        write(name,
              "#!/bin/sh\n"
              "for a in \"$@\"; do echo \"$a\"; done >> '" +
                  dir +
                  "/log'\n"
                  "echo '--' >> '" +
                  dir +
                  "/log'\n"
                  "out=\n"
                  "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n" +
                  then,
              true);
    }
    std::string dir;
};

// Whether `pid` is a process that has not ended: there, and not a zombie.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

const char* const makesProgram =
    "printf '#!/bin/sh\\necho made\\n' > \"$out\"; chmod +x \"$out\"\n";

TEST_F(Build, prepareSubmissionPicksCompilerAndFlags) {
    fakeCompiler("cxx", makesProgram);
    fakeCompiler("cc", makesProgram);
    write("s/main.cpp", "");
    write("s/table.cc", "");
    write("s/table.h", "");
    write("s/fold.c", "");
    write("s/notes.txt", "");
    write("s/.hidden/other.cpp", "");
    write("s/build/CMakeCache.txt", "");
    write("s/build/CMakeFiles/check.cpp", "");
    write("s/extra/probe.cxx", "");
    setenv("CXX", (dir + "/cxx").c_str(), 1);
    setenv("CXXFLAGS", " -O1   -g ", 1);
    setenv("CC", (dir + "/cc").c_str(), 1);
    std::string built;
    {
        const Submission submission = prepareSubmission(dir + "/s", {"arg"}, {});
        ASSERT_EQ(submission.status, BuildStatus::ready) << submission.why;
        built = submission.program.path;
        EXPECT_EQ(submission.program.argv, (std::vector<std::string>{dir + "/s/a.out", "arg"}));
        EXPECT_EQ(submission.program.files, std::vector<std::string>{built});
        EXPECT_EQ(access(built.c_str(), X_OK), 0);
    }
    EXPECT_NE(access(built.c_str(), F_OK), 0) << "the build folder outlived its submission";
    // The C source becomes an object with $CC and the default $CFLAGS; the
    // C++ ones, in name order and from the subfolder too, are linked with it.
    // Each is the copy in the build folder, named from there, the compiler's
    // working folder.
    const std::string object = built.substr(0, built.rfind('/')) + "/.c0.o";
    const std::string log = read("log");
    EXPECT_EQ(log, "-O2\n-c\n-o\n" + object + "\ns/fold.c\n--\n" + "-O1\n-g\n-o\n" + built +
                       "\ns/extra/probe.cxx\ns/main.cpp\ns/table.cc\n.c0.o\n--\n");
}

TEST_F(Build, prepareSubmissionKinds) {
    fakeCompiler("cxx", makesProgram);
    setenv("CXX", (dir + "/cxx").c_str(), 1);
    write("one.cpp", "");
    write("only/solution.py", "");
    write("two/a.py", "");
    write("two/b.py", "");
    write("empty/notes.txt", "");
    write("plain.txt", "");
    write("tool", "#!/bin/sh\n", true);
    struct Case {
        const char* path;
        BuildStatus status;
        std::string command;  // ready: how a person would run it
    } cases[] = {
        // Built into the rerun's own folder; a folder of Python runs in it.
        {"one.cpp", BuildStatus::ready, "\"$b\"/one"},
        {"only", BuildStatus::ready, "(cd " + dir + "/only && exec python3 -B solution.py)"},
        {"two", BuildStatus::cannotRun, ""},
        {"empty", BuildStatus::cannotRun, ""},
        {"plain.txt", BuildStatus::cannotRun, ""},
        {"missing.c", BuildStatus::cannotRun, ""},
        {"tool", BuildStatus::ready, dir + "/tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Submission submission = prepareSubmission(dir + "/" + c.path, {}, {});
        EXPECT_EQ(submission.status, c.status) << submission.why;
        if (c.status == BuildStatus::ready) {
            EXPECT_EQ(submission.command, c.command);
        } else {
            EXPECT_NE(submission.why, "");
        }
    }
}

TEST_F(Build, prepareSubmissionCompileErrors) {
    fakeCompiler("floods",
                 "i=0; while [ $i -lt 100 ]; do echo \"error $i\"; i=$((i+1)); done; exit 1\n");
    write("one.cpp", "");
    setenv("CXX", (dir + "/floods").c_str(), 1);
    const Submission submission = prepareSubmission(dir + "/one.cpp", {}, {});
    ASSERT_EQ(submission.status, BuildStatus::compileError);
    std::string lines;
    for (int i = 0; i < 30; ++i) lines += "error " + std::to_string(i) + "\n";
    EXPECT_EQ(submission.compilerOutput, lines + "[more lines cut]\n");

    setenv("CXX", (dir + "/no-such-compiler").c_str(), 1);
    EXPECT_EQ(prepareSubmission(dir + "/one.cpp", {}, {}).status, BuildStatus::cannotRun);
}

TEST_F(Build, prepareSubmissionStopsACompilerThatHangs) {
    // It leaves a child of its own too: the whole group goes at the limit.
    fakeCompiler("hangs", "echo working; sleep 30 & echo $! > '" + dir + "/pids'; echo $$ >> '" +
                              dir + "/pids'; wait\n");
    write("one.cpp", "");
    setenv("CXX", (dir + "/hangs").c_str(), 1);
    BuildOptions options;
    options.limits.buildSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    const Submission submission = prepareSubmission(dir + "/one.cpp", {}, options);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(submission.status, BuildStatus::compileError);
    EXPECT_EQ(submission.compilerOutput, "working\n[the compile was stopped after 1 s]\n");
    EXPECT_LT(took, 5);
    std::istringstream pids(read("pids"));
    int count = 0;
    for (pid_t pid; pids >> pid; ++count) {
        // Killed by now, or about to be: give the kernel a moment. A zombie
        // whose parent went is gone too, whoever reaps it.
        bool gone = false;
        for (int tries = 0; tries < 100 && !gone; ++tries) {
            gone = !running(pid);
            if (!gone) usleep(10000);
        }
        EXPECT_TRUE(gone) << "process " << pid << " of the compile is still there";
        if (!gone) kill(pid, SIGKILL);
    }
    EXPECT_EQ(count, 2);
}

}  // namespace

// A submission is copied before it is built: what a link leads out to, a
// loop, a FIFO or too much is refused by name; a link inside is copied once.
TEST_F(Build, copySubmissionFollowsNoLinkOut) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;  // in the submission folder
        const char* refused;                           // in the reason; "" when copied
    };
    const Case cases[] = {
        {"a link inside", [](const std::string& s) { symlink("main.cpp", (s + "/alias.cpp").c_str()); }, ""},
        {"a link out", [](const std::string& s) { symlink("/etc/passwd", (s + "/zz.cpp").c_str()); },
         "zz.cpp is a link to outside the submission"},
        {"a loop", [](const std::string& s) { symlink(".", (s + "/a").c_str()); }, "a is a link to a folder"},
        {"a link nowhere", [](const std::string& s) { symlink("b", (s + "/b").c_str()); }, "b is a link that leads nowhere"},
        {"a FIFO", [](const std::string& s) { mkfifo((s + "/pipe").c_str(), 0644); }, "pipe is a FIFO"},
        {"too many files", [](const std::string& s) {
             for (int i = 0; i < 4; ++i) std::ofstream(s + "/f" + std::to_string(i) + ".h") << "\n";
         }, "one file too many"},
        {"too many bytes", [](const std::string& s) { std::ofstream(s + "/big.h") << std::string(2048, 'x'); },
         "at most 1024 bytes"},
        // The bound is the submission's, not each file's.
        {"too many bytes together", [](const std::string& s) {
             std::ofstream(s + "/a.h") << std::string(600, 'x');
             std::ofstream(s + "/b.h") << std::string(600, 'x');
         }, "at most 1024 bytes"},
        {"one folder too deep", [](const std::string& s) {
             std::string folder = s;
             for (const char* name : {"/a", "/b", "/c", "/d"}) mkdir((folder += name).c_str(), 0755);
             std::ofstream(folder + "/x.h") << "\n";
         }, "a/b/c/d is more than 3 folders deep"},
        // Beside the submission, a folder whose name starts with its name.
        {"a link into a sibling of a like name", [](const std::string& s) {
             mkdir((s + "-evil").c_str(), 0755);
             std::ofstream(s + "-evil/x.cpp") << "int evil;\n";
             symlink(("../" + s.substr(s.rfind('/') + 1) + "-evil/x.cpp").c_str(), (s + "/x.cpp").c_str());
         }, "x.cpp is a link to outside the submission"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "s" + std::to_string(k++);
        write(folder + "/main.cpp", "int main() {}\n");
        c.make(dir + "/" + folder);
        CopyLimits limits;
        limits.files = 4;
        limits.bytes = 1024;
        limits.depth = 3;
        const std::string into = dir + "/copy-" + folder;
        ASSERT_EQ(mkdir(into.c_str(), 0755), 0);
        std::string copied, why;
        const bool ok = copySubmission(dir + "/" + folder, "", into, "x", limits, copied, why);
        if (*c.refused == '\0') {
            EXPECT_TRUE(ok) << why;
            EXPECT_EQ(read("copy-" + folder + "/x/alias.cpp"), "int main() {}\n");
            struct stat info;
            ASSERT_EQ(lstat((copied + "/alias.cpp").c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(why.find(c.refused), std::string::npos) << why;
        }
    }
    // A class entry that is a link out of the class folder.
    symlink("/etc/passwd", (dir + "/shadow.cpp").c_str());
    std::string copied, why;
    EXPECT_FALSE(copySubmission(dir + "/shadow.cpp", dir, dir, "y", {}, copied, why));
    EXPECT_NE(why.find("shadow.cpp is a link to outside the class folder"), std::string::npos) << why;
}

// A submission's fingerprints read its files as its copy would: a FIFO is
// never waited on and a link never followed, to a device least of all, nor
// its ignore file; what is refused adds nothing.
// A fingerprint tells apart submissions whose names and bytes run together
// the same way: a file "a" holding "bc" and a file "ab" holding "c"; a
// change of one byte, or of a name, changes it.
TEST_F(Build, fingerprintsTellApartWhatRunsTogether) {
    write("one/a", "bc");
    write("two/ab", "c");
    write("three/a", "bd");
    write("four/b", "bc");
    const std::string one = bytesHash(dir + "/one");
    EXPECT_EQ(one.size(), 16u);
    for (const char* other : {"two", "three", "four"}) {
        SCOPED_TRACE(other);
        EXPECT_NE(bytesHash(dir + "/" + other), one);
    }
    EXPECT_EQ(bytesHash(dir + "/one"), one);
    EXPECT_NE(textHash("ab"), textHash("ba"));
}

TEST_F(Build, fingerprintsFollowNoLinkAndWaitOnNoFifo) {
    write("plain/main.cpp", "int main() {}\n");
    write("odd/main.cpp", "int main() {}\n");
    mkfifo((dir + "/odd/p.cpp").c_str(), 0644);
    symlink("/dev/zero", (dir + "/odd/z.cpp").c_str());
    symlink("/dev/zero", (dir + "/odd/.hashtable-check-ignore").c_str());
    mkfifo((dir + "/fifo.cpp").c_str(), 0644);
    symlink("/dev/urandom", (dir + "/random.cpp").c_str());
    // In a child bounded by an alarm: a regression hangs or fills memory.
    EXPECT_EXIT(
        {
            alarm(20);
            const bool ok = sourcesHash(dir + "/odd") == sourcesHash(dir + "/plain") &&
                            !bytesHash(dir + "/odd").empty() &&
                            bytesHash(dir + "/fifo.cpp").empty() &&
                            sourcesHash(dir + "/fifo.cpp").empty() &&
                            bytesHash(dir + "/random.cpp").empty() &&
                            sourcesHash(dir + "/random.cpp").empty();
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
