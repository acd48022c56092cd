// One block per mistake: failed sessions are grouped by what they show, not
// by the words of their standard error or the numbers their input sets, and
// a report names each failed session once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "judge/shrink.h"
#include "report/report.h"

using namespace checker;

namespace {

SessionResult failed(const std::string& name, Outcome outcome, LineKind lineKind,
                     const std::string& note, const std::string& errors,
                     const std::string& statementKey, const std::string& got) {
    SessionResult r;
    r.session = {name, "10\ncat\n", ""};
    r.verdict.outcome = outcome;
    r.verdict.decided.lineKind = lineKind;
    r.verdict.decided.note = note;
    r.verdict.measured.errors = errors;
    r.verdict.decided.statementKey = statementKey;
    r.verdict.shown.line = 5;
    r.verdict.shown.expected = "\"Your key word hashed to 7$\"";
    r.verdict.shown.got = got;
    return r;
}

TEST(Blocks, oneForEachMistake) {
    const std::string segv = "killed by SIGSEGV (segmentation fault)";
    std::vector<SessionResult> results = {
        // A crash whose standard error names another index in each session.
        failed("a", Outcome::crashed, LineKind::listing, segv, "index 7 out of range\n", "", "\"ca\""),
        failed("b", Outcome::crashed, LineKind::listing, segv, "index 1999 out of range\n", "", "\"x\""),
        failed("c", Outcome::crashed, LineKind::listing, segv, "", "", "\"\""),
        // Another signal, and another kind of line: blocks of their own.
        failed("d", Outcome::crashed, LineKind::listing, "killed by SIGFPE (arithmetic error, such as a "
               "division by zero)", "index 7 out of range\n", "", "\"ca\""),
        failed("e", Outcome::crashed, LineKind::hashLine, segv, "index 7 out of range\n", "", "\"ca\""),
        // Lines that differ only in numbers, no statement.
        failed("f", Outcome::wrongOutput, LineKind::hashLine, "", "", "", "\"Your key word hashed to 3$\""),
        failed("g", Outcome::wrongOutput, LineKind::hashLine, "", "", "", "\"Your key word hashed to 12$\""),
        // The same statement, whatever its lines.
        failed("h", Outcome::wrongOutput, LineKind::listing, "", "", "changed_listing_cut", "\"a, $\""),
        failed("i", Outcome::wrongOutput, LineKind::listing, "", "", "changed_listing_cut", "\"b, , $\""),
    };
    const std::vector<Block> blocks = failureBlocks(results);
    std::vector<std::vector<std::size_t>> sessions;
    for (const Block& block : blocks) sessions.push_back(block.sessions);
    const std::vector<std::vector<std::size_t>> wanted = {{0, 1, 2}, {3}, {4}, {5, 6}, {7, 8}};
    EXPECT_EQ(sessions, wanted);

    // Each failed session named once, by its block, and none on a line of
    // its own.
    RunContext context;
    context.command = "./mine";
    std::ostringstream report;
    writeReport(report, context, results);
    for (const char* name : {"b", "c", "g", "i"}) {
        EXPECT_EQ(report.str().find(std::string("FAIL  ") + name), std::string::npos) << report.str();
    }
    EXPECT_NE(report.str().find("the same difference in 2 more sessions: b, c\n"), std::string::npos)
        << report.str();
}

// Blocks whose smallest inputs show the same difference are one, under the
// first; a block whose smallest input shows another stays apart.
TEST(Blocks, joinWhereTheirSmallestInputsShowTheSame) {
    std::vector<SessionResult> results = {
        failed("a", Outcome::wrongOutput, LineKind::listing, "", "", "changed_listing_cut", "\"a$\""),
        failed("b", Outcome::wrongOutput, LineKind::listing, "", "", "changed_listing_text", "\"b$\""),
        failed("c", Outcome::wrongOutput, LineKind::listing, "", "", "missing_listing", "\"c$\""),
        failed("d", Outcome::wrongOutput, LineKind::listing, "", "", "changed_listing_cut", "\"d$\""),
    };
    const char* smallestKeys[] = {"changed_listing_cut", "changed_listing_cut", "missing_listing"};
    for (std::size_t k = 0; k < 3; ++k) {
        auto shrunk = std::make_shared<Shrunk>();
        shrunk->found = true;
        shrunk->verdict.outcome = Outcome::wrongOutput;
        shrunk->verdict.decided.statementKey = smallestKeys[k];
        results[k].smallest = shrunk;
    }
    std::vector<std::vector<std::size_t>> sessions;
    for (const Block& block : failureBlocks(results)) sessions.push_back(block.sessions);
    const std::vector<std::vector<std::size_t>> wanted = {{0, 1, 3}, {2}};
    EXPECT_EQ(sessions, wanted);
}

// A block says why it has no smallest input, and where its smallest input
// shows the mistake only when typed, says that under its rerun command.
TEST(Blocks, sayWhatTheirSmallestInputIs) {
    RunContext context;
    context.command = "./mine";
    struct Case {
        bool found, typedOnly;
        ShrinkStop stop;
        const char* said;
    };
    const Case cases[] = {
        {false, false, ShrinkStop::runBound,
         "no smaller input found that shows it: the bound on runs came first\n"},
        {false, false, ShrinkStop::timeBound,
         "no smaller input found that shows it: the bound on time came first\n"},
        {false, false, ShrinkStop::done,
         "no smaller input found that shows it: none of the 12 smaller ones tried shows it\n"},
        {true, true, ShrinkStop::done,
         "        (this pipe gives all the input at once, and then the transcript is right: the "
         "failure shows only when input is typed line by line)\n"},
    };
    for (const Case& c : cases) {
        SessionResult r = failed("a", Outcome::wrongOutput, LineKind::hashLine, "", "", "", "\"x\"");
        auto shrunk = std::make_shared<Shrunk>();
        shrunk->found = c.found;
        shrunk->stop = c.stop;
        shrunk->runs = 12;
        shrunk->lines = {"1\n"};
        shrunk->session = {"a", "1\n", ""};
        shrunk->verdict.outcome = Outcome::wrongOutput;
        shrunk->verdict.decided.onlyWhenTyped = c.typedOnly;
        r.smallest = shrunk;
        std::ostringstream block, json;
        writeBlock(block, r, context);
        EXPECT_NE(block.str().find(c.said), std::string::npos) << block.str();
        writeJson(json, context, {r});
        EXPECT_NE(json.str().find(c.found ? "\"smallest_only_when_typed\": true"
                                          : "\"smallest_missing_why\": \""),
                  std::string::npos)
            << json.str();
    }
}

}  // namespace
