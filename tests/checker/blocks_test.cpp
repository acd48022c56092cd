// One block per mistake: failed sessions are grouped by what they show, not
// by the words of their standard error or the numbers their input sets, and
// a report names each failed session once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "report/report.h"

using namespace checker;

namespace {

SessionResult failed(const std::string& name, Outcome outcome, const std::string& lineKind,
                     const std::string& note, const std::string& errors,
                     const std::string& statementKey, const std::string& got) {
    SessionResult r;
    r.session = {name, "10\ncat\n", ""};
    r.verdict.outcome = outcome;
    r.verdict.lineKind = lineKind;
    r.verdict.note = note;
    r.verdict.errors = errors;
    r.verdict.statementKey = statementKey;
    r.verdict.line = 5;
    r.verdict.expected = "\"Your key word hashed to 7$\"";
    r.verdict.got = got;
    return r;
}

TEST(Blocks, oneForEachMistake) {
    const std::string segv = "killed by SIGSEGV (segmentation fault)";
    std::vector<SessionResult> results = {
        // A crash whose standard error names another index in each session.
        failed("a", Outcome::crashed, "listing", segv, "index 7 out of range\n", "", "\"ca\""),
        failed("b", Outcome::crashed, "listing", segv, "index 1999 out of range\n", "", "\"x\""),
        failed("c", Outcome::crashed, "listing", segv, "", "", "\"\""),
        // Another signal, and another kind of line: blocks of their own.
        failed("d", Outcome::crashed, "listing", "killed by SIGFPE (arithmetic error, such as a "
               "division by zero)", "index 7 out of range\n", "", "\"ca\""),
        failed("e", Outcome::crashed, "hash_line", segv, "index 7 out of range\n", "", "\"ca\""),
        // Lines that differ only in numbers, no statement.
        failed("f", Outcome::wrongOutput, "hash_line", "", "", "", "\"Your key word hashed to 3$\""),
        failed("g", Outcome::wrongOutput, "hash_line", "", "", "", "\"Your key word hashed to 12$\""),
        // The same statement, whatever its lines.
        failed("h", Outcome::wrongOutput, "listing", "", "", "changed_listing_cut", "\"a, $\""),
        failed("i", Outcome::wrongOutput, "listing", "", "", "changed_listing_cut", "\"b, , $\""),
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

}  // namespace
