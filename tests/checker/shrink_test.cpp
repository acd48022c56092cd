// The smallest input that shows a mistake, found for a stand-in of its own
// (long_input_student.cpp) whose mistakes show only on long inputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "grading/grader.h"
#include "grading/setup.h"
#include "html/html_report.h"
#include "html/page_detail.h"
#include "judge/sessions.h"
#include "judge/shrink.h"
#include "judge/shrink_input.h"
#include "run/sandbox.h"

using namespace checker;

namespace {
const PageRecorder pageRecorder;
}  // namespace

namespace {

// The default bound on time, or more where the stand-in runs under the
// sanitizers, which make each of its runs several times slower.
ShrinkBudget defaultBudget() {
    ShrinkBudget budget;
#ifdef CANDIDATES_SANITIZED
    budget.seconds *= 5;
#endif
    return budget;
}

CheckOptions defaultOptions() {
    CheckOptions options;
#ifdef CANDIDATES_SANITIZED
    options.limits.memoryBytes = 0;
#endif
    return options;
}

Session builtIn(const std::string& name) {
    for (const Session& session : builtInSessions(false)) {
        if (session.name == name) return session;
    }
    ADD_FAILURE() << "no session " << name;
    return {};
}

// A file the stand-in adds a line to on every run; removed at the end.
struct RunCounter {
    std::string path;
    RunCounter() {
        char name[] = "/tmp/shrink-runs-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path = name;
    }
    ~RunCounter() { std::remove(path.c_str()); }
    std::size_t runs() const {
        std::ifstream file(path);
        std::size_t lines = 0;
        for (std::string line; std::getline(file, line);) ++lines;
        return lines;
    }
};

Program standIn(const std::string& mode, const RunCounter* counter = nullptr) {
    Program program;
    program.path = LONG_INPUT_STUDENT;
    program.argv = {"long_input_student", mode};
    if (counter) program.argv.push_back(counter->path);
    return program;
}

SessionResult checked(const Program& program, const Session& session,
                      const CheckOptions& options) {
    SessionResult result;
    int error = 0;
    EXPECT_TRUE(checkSession(program, session, expectedFor(session, false), options, result, error));
    return result;
}

std::string loadFactor(std::size_t used, std::int64_t size) {
    char text[32];
    std::snprintf(text, sizeof text, "%g",
                  static_cast<double>(static_cast<float>(used) / static_cast<float>(size)));
    return std::string("Table load factor = ") + text + "\n";
}

// What a shell's printf makes of the format in a rerun command.
std::string printed(const std::string& rerun) {
    const std::string command = rerun.substr(0, rerun.find(" | "));
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    if (pipe) pclose(pipe);
    return text;
}

// Each mistake that shows only on a long input is shown on a few lines, with
// the first difference that mistake makes.
TEST(Shrink, findsAFewLinesForEachLongMistake) {
    struct Case {
        const char* mode;
        Session session;
        const char* mistake;  // the hint id, or the kind of line
        // What the shrunk input's first difference must be.
        std::function<void(const ShrinkInput&, const Verdict&)> check;
    };
    const Case cases[] = {
        // Its hash differs only in a table of more than one bucket, and the
        // words around it do not matter.
        {"word-buffer",
         {"long_word_hashed", "10\ncat\ndog\nsupercalifragilistic\nact\n", ""},
         "hash_line",
         [](const ShrinkInput& input, const Verdict& v) {
             ASSERT_EQ(wordCount(input), 1u);
             EXPECT_GE(wordAt(input, 0).size(), 16u);
             EXPECT_GE(sizeOf(input), 2);
             EXPECT_NE(v.shown.expectedLine.find("Your key word hashed to "), std::string::npos);
         }},
        {"word-buffer", builtIn("long_word"), "listing",
         [](const ShrinkInput& input, const Verdict& v) {
             // A word of more than 15 bytes, cut after 15.
             ASSERT_EQ(wordCount(input), 1u);
             const std::string word = wordAt(input, 0);
             EXPECT_GE(word.size(), 16u);
             EXPECT_LE(word.size(), 20u);
             EXPECT_NE(v.shown.expectedLine.find(word + ", "), std::string::npos);
             EXPECT_NE(v.shown.gotLine.find(word.substr(0, 15) + ", "), std::string::npos);
         }},
        {"many-words", builtIn("random_session_2003_buckets"), "load_factor",
         [](const ShrinkInput& input, const Verdict& v) {
             // The 201st word stored, in a table that holds it.
             EXPECT_EQ(wordCount(input), 201u);
             EXPECT_GE(sizeOf(input), 201);
             EXPECT_EQ(v.shown.expectedLine, loadFactor(201, sizeOf(input)));
             EXPECT_EQ(v.shown.gotLine, loadFactor(200, sizeOf(input)));
         }},
        {"probe-bound", builtIn("slope_cycles_into_the_probe_bound"), "probe_bound_late",
         [](const ShrinkInput& input, const Verdict& v) {
             EXPECT_EQ(wordCount(input), 2u);
             EXPECT_EQ(v.shown.expectedLine, "Abort infinite loop in hash table\n");
             EXPECT_EQ(v.shown.gotLine, "probing after collision 10000 with slobe = 5...\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session.name);
        const Program program = standIn(c.mode);
        const SessionResult failed = checked(program, c.session, defaultOptions());
        ASSERT_EQ(failed.verdict.outcome, Outcome::wrongOutput);
        const auto shrunk = shrinkFailure(program, failed, defaultOptions(), false, defaultBudget());
        ASSERT_TRUE(shrunk && shrunk->found);
        EXPECT_EQ(shrunk->stop, ShrinkStop::done);
        const Verdict& v = shrunk->verdict;
        EXPECT_EQ(v.outcome, Outcome::wrongOutput);
        EXPECT_EQ(v.decided.hintId.empty() ? lineKindName(v.decided.lineKind) : v.decided.hintId,
                  c.mistake);
        EXPECT_LE(shrunk->lines.size(), 3u);
        EXPECT_LT(shrunk->session.input.size(), failed.session.input.size());
        const ShrinkInput input = parseInput(shrunk->session.input);
        EXPECT_TRUE(input.sizeFirst);
        c.check(input, v);
        EXPECT_LE(shrunk->runs, ShrinkBudget().runs);

        RunContext context;
        context.command = "./mine";
        EXPECT_EQ(printed(rerunCommand(shrunk->session.input, context)), shrunk->session.input);
    }
}

// A smaller input that shows another mistake is not the same mistake: the
// search keeps to the one that explains the block, and a crash to its signal.
TEST(Shrink, keepsToTheMistakeOfTheBlock) {
    for (const char* mode : {"two-faced", "two-signals", "two-places"}) {
        SCOPED_TRACE(mode);
        const Program program = standIn(mode);
        const SessionResult failed =
            checked(program, builtIn("worked_example_cat_act"), defaultOptions());
        if (std::string(mode) == "two-faced") {
            ASSERT_EQ(failed.verdict.outcome, Outcome::wrongOutput);
            ASSERT_FALSE(failed.verdict.decided.hintId.empty());
            ASSERT_EQ(failed.verdict.decided.hintId.find("separator_tab"), std::string::npos);
        } else {
            ASSERT_EQ(failed.verdict.outcome, Outcome::crashed);
            ASSERT_EQ(failed.verdict.decided.note, "killed by SIGSEGV (segmentation fault)");
        }
        const auto shrunk = shrinkFailure(program, failed, defaultOptions(), false, defaultBudget());
        ASSERT_TRUE(shrunk && shrunk->found);
        EXPECT_EQ(shrunk->verdict.decided.hintId, failed.verdict.decided.hintId);
        EXPECT_EQ(shrunk->verdict.decided.note, failed.verdict.decided.note);
        EXPECT_EQ(shrunk->verdict.decided.lineKind, failed.verdict.decided.lineKind);
        EXPECT_GE(sizeOf(parseInput(shrunk->session.input)), 8);
    }
}

// The block shows it under its own lines, the JSON has its lines and rerun,
// and the page its transcripts and table.
TEST(Shrink, showsItInTheReportTheJsonAndThePage) {
    CheckOptions options = defaultOptions();
    options.observer = &pageRecorder;
    const Program program = standIn("word-buffer");
    SessionResult result = checked(program, builtIn("long_word"), options);
    result.smallest = shrinkFailure(program, result, options, false, {});
    ASSERT_TRUE(result.smallest && result.smallest->found);
    const std::string input = result.smallest->session.input;
    RunContext context;
    context.command = "./mine";

    std::ostringstream block;
    writeBlock(block, result, context);
    EXPECT_NE(block.str().find("\n      the smallest input found that shows it (2 lines, from 4): "
                               "\"1\" \"" +
                               input.substr(2, input.size() - 3) + "\"\n"),
              std::string::npos)
        << block.str();
    EXPECT_NE(block.str().find("        rerun: printf '" + input.substr(0, 1) + "\\n"),
              std::string::npos);
    EXPECT_NE(block.str().find("not proved the smallest"), std::string::npos);

    const std::string json = jsonResults(context, {result});
    EXPECT_NE(json.find("\"smallest_input\": [\"1\\u000a\", \""), std::string::npos) << json;
    EXPECT_NE(json.find("\"smallest_rerun\": \"printf '1\\\\n"), std::string::npos) << json;

    std::ostringstream page;
    writeRunPage(page, context, {result});
    const std::string html = page.str();
    const std::size_t section = html.find("<section class=\"smallest\"");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(html.find("<table class=\"transcript\">", section), std::string::npos);
    EXPECT_NE(html.find("<table class=\"buckets\"", section), std::string::npos);
}

// A right program gets one run per session and no more.
TEST(Shrink, neverShrinksAProgramThatPasses) {
    RunCounter counter;
    GradingOptions options;
    options.check = defaultOptions();
    options.sandbox = 0;
    Grading grading;
    std::string error;
    ASSERT_TRUE(prepareGrading(options, grading, error)) << error;
    ASSERT_TRUE(grading.shrink);
    const auto students = gradeAll(
        grading, {{"right", LONG_INPUT_STUDENT, {"right", counter.path}}},
        [](const StudentResult&) {}, nullptr);
    ASSERT_EQ(students.size(), 1u);
    EXPECT_EQ(students[0].failed, 0u);
    for (const SessionResult& result : students[0].results) EXPECT_FALSE(result.smallest);
    EXPECT_EQ(counter.runs(), grading.sessions.size());

    // In class mode only where asked for.
    GradingOptions classOptions = options;
    classOptions.classDir = ".";
    Grading classGrading;
    ASSERT_TRUE(prepareGrading(classOptions, classGrading, error)) << error;
    EXPECT_FALSE(classGrading.shrink);
    classOptions.shrink = 1;
    Grading asked;
    ASSERT_TRUE(prepareGrading(classOptions, asked, error)) << error;
    EXPECT_TRUE(asked.shrink);
}

// Sandboxed, every run of the search is in the sandbox: none of them reaches
// the host's /tmp, where the stand-in counts its runs.
TEST(Shrink, runsInTheSandboxWhenSandboxed) {
    std::string why;
    if (!sandbox::available(why)) GTEST_SKIP() << why;
    sandbox::Settings settings;
    CheckOptions options = defaultOptions();
    options.run.sandbox = &settings;
    RunCounter counter;
    const Program program = standIn("probe-bound", &counter);
    const SessionResult failed = checked(program, builtIn("slope_cycles_into_the_probe_bound"), options);
    ASSERT_EQ(failed.verdict.decided.hintId, "probe_bound_late");
    const auto shrunk = shrinkFailure(program, failed, options, false, {});
    ASSERT_TRUE(shrunk && shrunk->found);
    EXPECT_GT(shrunk->runs, 0u);
    EXPECT_EQ(counter.runs(), 0u);
}

// The same program and sessions give the same smallest inputs at any number
// of workers.
TEST(Shrink, findsTheSameInputsAtAnyJobs) {
    std::vector<std::vector<std::string>> found;
    for (unsigned jobs : {1u, 8u}) {
        GradingOptions options;
        options.check = defaultOptions();
        options.sandbox = 0;
        options.jobs = jobs;
        Grading grading;
        std::string error;
        ASSERT_TRUE(prepareGrading(options, grading, error)) << error;
        const auto students = gradeAll(
            grading, {{"listing", LONG_INPUT_STUDENT, {"listing"}}}, [](const StudentResult&) {},
            nullptr);
        std::vector<std::string> inputs;
        for (const SessionResult& result : students[0].results) {
            if (!result.smallest) continue;
            EXPECT_EQ(result.smallest->stop, ShrinkStop::done) << result.session.name;
            inputs.push_back(result.session.name + ": " + result.smallest->session.input);
        }
        found.push_back(inputs);
    }
    // One mistake is one block (a few where some sessions end otherwise):
    // each block's first session is shrunk.
    EXPECT_GT(found[0].size(), 0u);
    EXPECT_EQ(found[0], found[1]);
}

// The search never spends more than its bounds, however slow the program:
// it says which bound stopped it, and it counts the runs it made.
TEST(Shrink, keepsToItsBounds) {
    struct Case {
        const char* mode;
        const char* session;
        ShrinkBudget budget;
        ShrinkStop stop;
    };
    ShrinkBudget fewRuns, littleCpu, littleWall;
    fewRuns.runs = 10;
    littleCpu.seconds = 0.2;
    littleWall.seconds = 0.3;  // 3 s of wall time
    const Case cases[] = {
        {"many-words", "random_session_2003_buckets", fewRuns, ShrinkStop::runBound},
        {"slow", "random_session_2003_buckets", littleCpu, ShrinkStop::timeBound},
        {"sleepy", "random_session_2003_buckets", littleWall, ShrinkStop::timeBound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        RunCounter counter;
        const Program program = standIn(c.mode, &counter);
        const SessionResult failed = checked(program, builtIn(c.session), defaultOptions());
        ASSERT_NE(failed.verdict.outcome, Outcome::passed);
        const auto shrunk = shrinkFailure(program, failed, defaultOptions(), false, c.budget);
        ASSERT_TRUE(shrunk);
        EXPECT_EQ(shrunk->stop, c.stop);
        EXPECT_EQ(counter.runs(), shrunk->runs + 1);
        EXPECT_LE(shrunk->runs, c.budget.runs);
        // At most one run past the CPU bound (which counts each run beyond
        // the program's start), none past the wall bound.
        EXPECT_LE(shrunk->chargedSeconds, c.budget.seconds + 0.3);
        EXPECT_LE(shrunk->chargedSeconds, shrunk->cpuSeconds);
        EXPECT_LE(shrunk->wallSeconds, c.budget.wallSeconds() + 0.5);
    }
}

// A candidate that runs into a limit is not the same mistake: a program that
// spins in small tables keeps its table large enough.
TEST(Shrink, keepsNoRunThatHitsALimit) {
    CheckOptions options = defaultOptions();
    options.limits.cpuSeconds = 0.2;
    ShrinkBudget budget;
    budget.seconds = 5;
    const Program program = standIn("many-words-spinning");
    const SessionResult failed = checked(program, builtIn("random_session_2003_buckets"), options);
    ASSERT_EQ(failed.verdict.outcome, Outcome::wrongOutput);
    const auto shrunk = shrinkFailure(program, failed, options, false, budget);
    ASSERT_TRUE(shrunk && shrunk->found);
    EXPECT_EQ(shrunk->verdict.outcome, Outcome::wrongOutput);
    EXPECT_EQ(shrunk->verdict.decided.lineKind, LineKind::loadFactor);
    EXPECT_GE(sizeOf(parseInput(shrunk->session.input)), 250);
}

}  // namespace
