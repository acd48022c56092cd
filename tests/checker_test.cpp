// The checker against a stand-in student program that makes one mistake at a
// time: each must get its outcome and, where it is a classic mistake, its hint.
#include <gtest/gtest.h>

#include <string>

#include "candidate.h"
#include "reference.h"
#include "sessions.h"
#include "verdict.h"

namespace {

Session builtIn(const std::string& name) {
    for (const Session& session : builtInSessions(true)) {
        if (session.name == name) return session;
    }
    ADD_FAILURE() << "no session " << name;
    return {};
}

Limits defaultLimits() {
    Limits limits;
#ifdef CANDIDATES_SANITIZED
    limits.memoryBytes = 0;
#endif
    return limits;
}

Verdict check(const std::string& mode, const Session& session, bool strict,
              Limits limits = defaultLimits()) {
    Program program{STUDENT_PROGRAM, {"student", mode}};
    const Expected expected = expectedFor(session, strict);
    const Run run = runCandidate(program, expected, limits);
    EXPECT_TRUE(run.started);
    return judge(session, expected, run, limits);
}

TEST(Checker, namesEachMistake) {
    struct Case {
        const char* mode;
        const char* session;
        Outcome outcome;
        const char* hint;  // a part of the hint; "" for none
        std::size_t line;
    };
    const Case cases[] = {
        {"right", "chains_of_probes_in_seven_buckets", Outcome::passed, "", 0},
        {"signed-remainder", "fold_with_top_bit_set", Outcome::wrongOutput, "signed remainder", 4},
        {"unsigned-bytes", "bytes_above_0x7f", Outcome::wrongOutput, "bytes taken as unsigned", 4},
        {"probe-from-previous", "chains_of_probes_in_seven_buckets", Outcome::wrongOutput,
         "measured from the previous probe", 18},
        {"slope", "worked_example_cat_act", Outcome::wrongOutput, "says \"slope\"", 10},
        {"no-last-separator", "worked_example_cat_act", Outcome::wrongOutput, "the last one too",
         5},
        {"fixed-load-factor", "worked_example_cat_act", Outcome::wrongOutput, "fixed notation", 6},
        {"scientific-load-factor", "load_factor_in_exponent_form", Outcome::wrongOutput,
         "scientific notation", 6},
        {"newline-after-prompt", "worked_example_cat_act", Outcome::wrongOutput,
         "extra line end after the prompt", 2},
        {"missing-line-end", "worked_example_cat_act", Outcome::wrongOutput, "line end is missing",
         4},
        {"crash", "worked_example_cat_act", Outcome::crashed, "", 8},
        {"flood", "worked_example_cat_act", Outcome::wrongOutput, "", 1},
        {"closes-input", "worked_example_cat_act", Outcome::wrongOutput, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on " + c.session);
        const Verdict verdict = check(c.mode, builtIn(c.session), false);
        EXPECT_STREQ(outcomeName(verdict.outcome), outcomeName(c.outcome)) << verdict.note;
        if (*c.hint)
            EXPECT_NE(verdict.hint.find(c.hint), std::string::npos) << verdict.hint;
        else
            EXPECT_EQ(verdict.hint, "");
        EXPECT_EQ(verdict.line, c.line);
    }
}

TEST(Checker, crashNamesTheSignal) {
    const Verdict verdict = check("crash", builtIn("worked_example_cat_act"), false);
    EXPECT_EQ(verdict.note, "killed by SIGSEGV");
}

TEST(Checker, stopsWhatDoesNotEnd) {
    Limits limits = defaultLimits();
    limits.seconds = 0.5;
    const Session session = builtIn("worked_example_cat_act");
    const Verdict looping = check("loop", session, false, limits);
    EXPECT_EQ(looping.outcome, Outcome::timeLimit);
    EXPECT_EQ(looping.hint, "");
    const Verdict unflushed = check("unflushed", session, false, limits);
    EXPECT_EQ(unflushed.outcome, Outcome::timeLimit);
    EXPECT_NE(unflushed.hint.find("flush standard output before every read"), std::string::npos);
}

// What the exercise leaves open passes by default and is noted; strict mode
// judges it as this project's program behaves.
TEST(Checker, judgesWhatIsLeftOpenOnlyWhenStrict) {
    struct Case {
        const char* mode;
        const char* session;
        const char* note;  // a part of the note by default, where the outcome is passed
        Outcome strict;
    };
    const Case cases[] = {
        {"flood-after-input", "worked_example_cat_act", "went on writing after its input ended",
         Outcome::wrongOutput},
        {"exit-at-bound", "slope_cycles_into_the_probe_bound",
         "ended the run at the probe bound (exit status 2 there)", Outcome::wrongOutput},
        {"leaves-children", "worked_example_cat_act", "", Outcome::passed},
        {"right", "refused_sizes", "", Outcome::passed},
        {"right", "end_of_input_without_final_newline", "", Outcome::passed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on " + c.session);
        const Verdict relaxed = check(c.mode, builtIn(c.session), false);
        EXPECT_EQ(relaxed.outcome, Outcome::passed) << relaxed.note;
        if (*c.note)
            EXPECT_NE(relaxed.note.find(c.note), std::string::npos) << relaxed.note;
        else
            EXPECT_EQ(relaxed.note, "");
        const Verdict strict = check(c.mode, builtIn(c.session), true);
        EXPECT_STREQ(outcomeName(strict.outcome), outcomeName(c.strict)) << strict.note;
    }
}

// Every mistake of the exercise's fixed behaviour fails some built-in session.
TEST(Checker, neverPassesAMistake) {
    for (const char* mode : {"signed-remainder", "unsigned-bytes", "probe-from-previous", "slope",
                             "no-last-separator", "fixed-load-factor", "scientific-load-factor",
                             "newline-after-prompt", "missing-line-end"}) {
        SCOPED_TRACE(mode);
        int failed = 0;
        for (const Session& session : builtInSessions(false)) {
            failed += check(mode, session, false).outcome != Outcome::passed;
        }
        EXPECT_GT(failed, 0);
    }
}

}  // namespace
