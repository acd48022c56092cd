// The checker against a stand-in student program that makes one mistake at a
// time: each must get its outcome and, where it is a classic mistake, its hint.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "base/visible.h"
#include "judge/check.h"
#include "judge/reference.h"
#include "judge/sessions.h"
#include "judge/verdict.h"
#include "report/report.h"
#include "run/candidate.h"

using namespace checker;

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

Verdict check(const std::string& mode, const Session& session, const Expected& expected,
              Limits limits = defaultLimits()) {
    Program program{STUDENT_PROGRAM, {"student", mode}, {}, {}};
    const Run run = runCandidate(program, expected, limits);
    EXPECT_NE(run.outcome, RunOutcome::notStarted);
    return judge(session, expected, run, limits);
}

Verdict check(const std::string& mode, const Session& session, bool strict,
              Limits limits = defaultLimits()) {
    return check(mode, session, expectedFor(session, strict), limits);
}

// What the checker makes of misbehaviours: the outcome and the line.
TEST(Checker, reportsEachMisbehaviour) {
    struct Case {
        const char* mode;
        const char* session;
        Outcome outcome;
        const char* hint;  // the hint id; "" for none
        std::size_t line;
    };
    const Case cases[] = {
        {"right", "chains_of_probes_in_seven_buckets", Outcome::passed, "", 0},
        // Waiting for input where the reference writes first.
        {"prompt-typo", "worked_example_cat_act", Outcome::wrongOutput, "", 4},
        {"reads-all-first", "worked_example_cat_act", Outcome::wrongOutput, "prompt_not_flushed",
         1},
        {"unflushed", "worked_example_cat_act", Outcome::wrongOutput, "prompt_not_flushed", 1},
        // Its key prompt waits for a line end, which the next line typed
        // brings: typed ahead it goes on too, but it does not wait where the
        // reference reads.
        {"line-buffered", "worked_example_cat_act", Outcome::wrongOutput, "prompt_not_flushed", 4},
        // Its prompt is out, but it waits for the next word before it answers.
        {"reads-ahead", "worked_example_cat_act", Outcome::wrongOutput, "reads_ahead", 2},
        // The same after the last word of a line, where the reference reads
        // no line, as its next word is on the line it has.
        {"skips-blanks-after-word", "several_words_on_one_line", Outcome::wrongOutput,
         "reads_ahead", 12},
        {"crash", "worked_example_cat_act", Outcome::crashed, "", 8},
        {"flood", "worked_example_cat_act", Outcome::wrongOutput, "", 1},
        {"closes-input", "worked_example_cat_act", Outcome::wrongOutput, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on " + c.session);
        const Verdict verdict = check(c.mode, builtIn(c.session), false);
        EXPECT_STREQ(outcomeName(verdict.outcome), outcomeName(c.outcome)) << verdict.decided.note;
        EXPECT_EQ(verdict.decided.hintId, c.hint) << verdict.decided.hint;
        EXPECT_EQ(verdict.decided.hint.empty(), verdict.decided.hintId.empty());
        EXPECT_EQ(verdict.shown.line, c.line);
    }
}

// Whatever the signal, a program killed by one crashed, and the note names it.
TEST(Checker, crashNamesTheSignal) {
    const std::pair<const char*, const char*> cases[] = {
        {"crash", "killed by SIGSEGV (segmentation fault)"},
        {"crash-abort", "killed by SIGABRT (aborted)"},
        {"crash-fpe", "killed by SIGFPE (arithmetic error, such as a division by zero)"},
    };
    for (const auto& [mode, note] : cases) {
        SCOPED_TRACE(mode);
        const Verdict verdict = check(mode, builtIn("worked_example_cat_act"), false);
        EXPECT_STREQ(outcomeName(verdict.outcome), outcomeName(Outcome::crashed));
        EXPECT_EQ(verdict.decided.note, note);
    }
}

// A program that waits for input where the reference first writes more is
// judged at once, at the first missing byte, with the text it owes; given the
// rest at once, a right transcript shows that only the typing reveals it.
TEST(Checker, judgesAWaitForInputAtOnce) {
    const Session session = builtIn("worked_example_cat_act");
    const Verdict typo = check("prompt-typo", session, false);
    EXPECT_NE(
        typo.decided.note.find("waits for input here, while the reference first writes \" \""),
        std::string::npos)
        << typo.decided.note;
    EXPECT_EQ(typo.shown.column, 27u);
    EXPECT_FALSE(typo.decided.onlyWhenTyped);
    const Verdict readsAhead = check("reads-all-first", session, false);
    EXPECT_TRUE(readsAhead.decided.onlyWhenTyped);
    EXPECT_EQ(readsAhead.shown.typed.size(), 0u);
}

// The time limit is one of CPU time; a program asleep elsewhere than in a
// read of its input meets the wall limit. The note tells the three apart,
// and no line is shown: where the run was cut is no difference.
TEST(Checker, tellsWhyTheTimeRanOut) {
    struct Case {
        const char* mode;
        const char* session;
        const char* note;  // how the note begins
        bool cpuLimit;     // stopped at the CPU limit, else at the wall limit
    };
    const Case cases[] = {
        {"loop", "worked_example_cat_act", "no output for the last 0.1 s or more: ", true},
        {"sleeps", "worked_example_cat_act", "asleep, not reading its input: ", false},
        {"slow-writer", "random_session_2003_buckets", "still writing when stopped: ", true},
    };
    Limits limits = defaultLimits();
    limits.cpuSeconds = 0.3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const Verdict verdict = check(c.mode, builtIn(c.session), false, limits);
        EXPECT_EQ(verdict.outcome, Outcome::timeLimit);
        EXPECT_EQ(verdict.decided.note.rfind(c.note, 0), 0u) << verdict.decided.note;
        EXPECT_EQ(verdict.shown.line, 0u);
        EXPECT_DOUBLE_EQ(verdict.measured.cpuBudget, 0.3);
        // The limit holds: the run is stopped within a few looks of it, not
        // whenever something else wakes the checker.
        const double limit = c.cpuLimit ? 0.3 : limits.wallSeconds(0.3);
        EXPECT_LT(c.cpuLimit ? verdict.measured.cpuSeconds : verdict.measured.wallSeconds,
                  limit + 0.3);
    }
}

// After the first difference the program is given the rest of its input at
// once and followed to its end: how it ended and its standard error are
// shown, however long after the difference they came.
TEST(Checker, followsTheRunToItsEnd) {
    struct Case {
        const char* mode;
        const char* session;
        const char* ending;
        const char* errors;  // a part of its standard error; "" for none
        std::size_t typed;   // the lines shown as typed: those before the difference
    };
    const Case cases[] = {
        {"differs-then-crashes", "long_word", "then killed by SIGSEGV (segmentation fault)",
         "*** stack smashing detected ***", 2},
        {"slope", "worked_example_cat_act", "then exit status 0", "", 3},
        {"differs-then-loops", "long_word", "then still running 0.5 s after its input ended; stopped",
         "", 2},
        {"differs-then-sleeps", "worked_example_cat_act",
         "then stopped: it neither wrote nor read for 1.0 s", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const Verdict verdict = check(c.mode, builtIn(c.session), false);
        EXPECT_EQ(verdict.outcome, Outcome::wrongOutput);
        EXPECT_EQ(verdict.shown.ending, c.ending);
        EXPECT_EQ(verdict.shown.typed.size(), c.typed);
        if (*c.errors)
            EXPECT_NE(verdict.measured.errors.find(c.errors), std::string::npos)
                << verdict.measured.errors;
        else
            EXPECT_EQ(verdict.measured.errors, "");
    }
}

TEST(Checker, keepsTheProgramsStandardError) {
    const Verdict verdict = check("error-then-exit", builtIn("worked_example_cat_act"), false);
    EXPECT_EQ(verdict.outcome, Outcome::wrongOutput);
    EXPECT_NE(verdict.measured.errors.find("ValueError: invalid literal"), std::string::npos);
    EXPECT_FALSE(verdict.measured.errorsCut);
    // What it writes as it is stopped is kept too.
    Limits limits = defaultLimits();
    limits.cpuSeconds = 0.3;
    const Verdict stopped = check("goodbye", builtIn("worked_example_cat_act"), false, limits);
    EXPECT_EQ(stopped.outcome, Outcome::timeLimit);
    EXPECT_EQ(stopped.measured.errors, "stopped, goodbye\n");
}

// A run holds to the limits it is given, not to their defaults, and what the
// verdict says of them follows: each case sets one bound, shorter than its
// default (what is said) or longer (another limit comes first).
TEST(Checker, holdsToTheLimitsItIsGiven) {
    struct Case {
        const char* mode;
        std::function<void(Limits&)> set;
        Outcome outcome;
        const char* said;  // in the note or the ending
        const char* session = "worked_example_cat_act";
    };
    const Case cases[] = {
        {"differs-then-sleeps", [](Limits& l) { l.quietAfterDifferenceSeconds = 0.4; },
         Outcome::wrongOutput, "then stopped: it neither wrote nor read for 0.4 s"},
        {"differs-then-sleeps",
         [](Limits& l) { l.quietAfterDifferenceSeconds = 30, l.cpuSeconds = 0.3; },
         Outcome::wrongOutput, "then stopped at the time limit: asleep"},
        {"differs-then-loops", [](Limits& l) { l.graceSeconds = 0.2; }, Outcome::wrongOutput,
         "then still running 0.2 s after its input ended; stopped", "long_word"},
        {"differs-then-loops",
         [](Limits& l) { l.graceSeconds = l.quietAfterDifferenceSeconds = 30, l.cpuSeconds = 0.5; },
         Outcome::wrongOutput, "then stopped at the time limit: no output", "long_word"},
        {"right", [](Limits& l) { l.outputCapFactor = 0, l.outputCapExtraBytes = 100; },
         Outcome::outputLimit, "more than 100 bytes of output"},
        // The CPU limit holds for each `mibPerCpuLimit` of the transcript:
        // here every 100 bytes, some 20 times 0.3 s for this session.
        {"busy", [](Limits& l) { l.cpuSeconds = 0.3; }, Outcome::timeLimit,
         "no output for the last"},
        {"busy", [](Limits& l) { l.cpuSeconds = 0.3, l.mibPerCpuLimit = 100.0 / (1 << 20); },
         Outcome::passed, ""},
        {"pauses",
         [](Limits& l) { l.cpuSeconds = 0.3, l.wallFactor = 1, l.wallExtraSeconds = 0.2; },
         Outcome::timeLimit,
         "asleep, not reading its input: stopped at the wall time limit, 0.5 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Limits limits = defaultLimits();
        c.set(limits);
        const Verdict verdict = check(c.mode, builtIn(c.session), false, limits);
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_NE((verdict.decided.note + verdict.shown.ending).find(c.said), std::string::npos)
            << verdict.decided.note << verdict.shown.ending;
    }
    // The output is cut at the cap: past it by one read at most.
    {
        const Session session = builtIn("worked_example_cat_act");
        const Expected expected = expectedFor(session, false);
        const Limits limits = defaultLimits();
        const Program flood{STUDENT_PROGRAM, {"student", "flood"}, {}, {}};
        const checker::Run run = runCandidate(flood, expected, limits);
        EXPECT_EQ(run.stop, Stop::outputCap);
        EXPECT_GT(run.output.written, limits.outputCap(expected.out.size()));
        EXPECT_LE(run.output.written, limits.outputCap(expected.out.size()) + (1 << 16));
    }
    // The standard error kept, and the report's words for it.
    Limits limits = defaultLimits();
    limits.errorsKept = 16;
    const Session session = builtIn("worked_example_cat_act");
    const Verdict verdict = check("error-then-exit", session, false, limits);
    EXPECT_EQ(verdict.measured.errors, "Traceback (most ");
    EXPECT_TRUE(verdict.measured.errorsCut);
    RunContext context;
    context.limits = limits;
    std::ostringstream block;
    writeBlock(block, {session, verdict, nullptr}, context);
    EXPECT_NE(block.str().find("\n      standard error (its first 16 bytes):\n"), std::string::npos)
        << block.str();
}

// Both lines are cut with the same window, so that the caret stands at the
// differing byte in each, however long only one of them is.
TEST(Checker, cutsBothLinesAlike) {
    const Session session{"listing", "40\ncat\n", ""};
    const Expected expected = expectedFor(session, false);
    const std::size_t lineStart = expected.out.find(", , ");
    ASSERT_NE(lineStart, std::string::npos);
    checker::Run run;
    run.outcome = RunOutcome::differs;
    run.compared.differs = run.end.ended = true;
    run.end.exitStatus = 0;
    run.compared.differsAt = run.output.gotStart = lineStart + 70;
    run.output.got = "X" + std::string(200, 'y') + "\n";
    const Verdict verdict = judge(session, expected, run, defaultLimits());
    ASSERT_LT(verdict.shown.caret, verdict.shown.expected.size());
    ASSERT_LT(verdict.shown.caret, verdict.shown.got.size());
    EXPECT_EQ(verdict.shown.got[verdict.shown.caret], 'X');
    EXPECT_EQ(verdict.shown.expected[verdict.shown.caret], expected.out[lineStart + 70]);
    EXPECT_EQ(verdict.shown.column, 70u);
}

// Sessions with the same first difference form one block.
TEST(Checker, groupsTheSameDifference) {
    std::vector<SessionResult> results;
    for (const char* name : {"worked_example_cat_act", "one_bucket", "load_factor_one_third"}) {
        const Session session = builtIn(name);
        results.push_back({session, check("crlf", session, false), nullptr});
    }
    results.push_back(
        {builtIn("one_bucket"), check("slope", builtIn("worked_example_cat_act"), false), nullptr});
    const std::vector<Block> blocks = failureBlocks(results);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].sessions, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(blocks[1].sessions, (std::vector<std::size_t>{3}));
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
        // Ended at once when its judged part is complete: nothing to say.
        {"flood-after-input", "worked_example_cat_act", "", Outcome::wrongOutput},
        {"exit-at-bound", "slope_cycles_into_the_probe_bound",
         "ended the run at the probe bound (exit status 2 there)", Outcome::wrongOutput},
        {"exit-at-bound", "word_after_the_probe_bound",
         "ended the run at the probe bound (exit status 2 there)", Outcome::wrongOutput},
        {"no-final-line-end", "worked_example_cat_act", "", Outcome::wrongOutput},
        {"leaves-children", "worked_example_cat_act", "", Outcome::passed},
        {"right", "refused_sizes", "", Outcome::passed},
        {"right", "end_of_input_without_final_newline", "", Outcome::passed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on " + c.session);
        const Verdict relaxed = check(c.mode, builtIn(c.session), false);
        EXPECT_EQ(relaxed.outcome, Outcome::passed) << relaxed.decided.note;
        if (*c.note)
            EXPECT_NE(relaxed.decided.note.find(c.note), std::string::npos) << relaxed.decided.note;
        else
            EXPECT_EQ(relaxed.decided.note, "");
        const Verdict strict = check(c.mode, builtIn(c.session), true);
        EXPECT_STREQ(outcomeName(strict.outcome), outcomeName(c.strict)) << strict.decided.note;
    }
}

// Once the judged part is complete and the input given, nothing more is
// judged: the run ends there, without a grace, whatever the program does next.
TEST(Checker, endsTheRunOnceTheJudgedPartIsComplete) {
    Limits limits = defaultLimits();
    limits.graceSeconds = 20;
    const Verdict verdict = check("lingers", builtIn("worked_example_cat_act"), false, limits);
    EXPECT_EQ(verdict.outcome, Outcome::passed);
    EXPECT_EQ(verdict.decided.note, "");
    EXPECT_LT(verdict.measured.wallSeconds, limits.graceSeconds);
}

// Only the long session has a free bucket at the 9,999th probe: a program that
// examines that bucket passes the others.
TEST(Checker, longSessionCatchesTheLastProbeExamined) {
    const std::vector<Session> sessions = builtInSessions(false, true);
    const Session& chain = sessions.back();
    ASSERT_EQ(chain.name, "nearly_full_probe_chain");
    const Expected expected = expectedFor(chain, false);
    // Hundreds of MB of output: the default budget of a session that long,
    // but under the sanitizers far more than that.
    Limits limits = defaultLimits();
#ifdef CANDIDATES_SANITIZED
    limits.cpuSeconds = 300;
#endif
    EXPECT_EQ(check("right", chain, expected, limits).outcome, Outcome::passed);
    const Verdict examines = check("examines-last-probe", chain, expected, limits);
    EXPECT_EQ(examines.outcome, Outcome::wrongOutput);
    EXPECT_EQ(examines.shown.expectedLine, "Abort infinite loop in hash table\n");
    for (const Session& session : builtInSessions(false)) {
        SCOPED_TRACE(session.name);
        EXPECT_EQ(check("examines-last-probe", session, false).outcome, Outcome::passed);
    }
}

// The visible form, read back as its legend says, gives the bytes it was
// made from: no two texts look alike in a report.
TEST(Checker, visibleFormReadsBackAsItsLegendSays) {
    auto readBack = [](const std::string& shown) {
        std::string bytes;
        for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
            if (shown[i] == '$') {
                bytes += '\n';
            } else if (shown[i] != '\\') {
                bytes += shown[i];
            } else if (shown[++i] == 'x') {
                bytes += static_cast<char>(std::stoi(shown.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                const std::string from = "trn0\\\"$", to = std::string("\t\r\n\0\\\"$", 7);
                const std::size_t k = from.find(shown[i]);
                bytes += k == std::string::npos ? '?' : to[k];
            }
        }
        return bytes;
    };
    std::string every;
    for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
    for (const std::string& bytes :
         {every, std::string("a$\nb\\$\"x\\x41"), std::string("$$\n\n"), std::string()}) {
        const std::string shown = visible(bytes);
        EXPECT_EQ(shown.front(), '"');
        EXPECT_EQ(shown.back(), '"');
        EXPECT_EQ(readBack(shown), bytes) << shown;
    }
    for (const std::string word : {"\\t", "\\r", "\\0", "\\xNN", "\\\\", "\\\"", "\\$"})
        EXPECT_NE(std::string(visibleLegend).find(word), std::string::npos) << word;
}

// The rerun line types the session's input byte for byte, whatever printf or
// the shell would make of it, and names a session's file as it is.
TEST(Checker, rerunTypesTheInputAsItWas) {
    RunContext context;
    context.command = "./mine";
    for (const std::string input :
         {"10\ncat\n", "10\nit's\n", "10\n100%\n%s%d%%\n", "10\na\\nb\\\n",
          "10\n\t\x01\x7f\x80\xff\n", "10\n$HOME `id`\n", "10\ncat"}) {
        SCOPED_TRACE(input);
        const std::string rerun = rerunCommand(input, context);
        ASSERT_NE(rerun.find(" | ./mine"), std::string::npos) << rerun;
        FILE* shell = popen(rerun.substr(0, rerun.rfind(" | ")).c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string typed;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, shell)) > 0;)
            typed.append(buffer, n);
        pclose(shell);
        EXPECT_EQ(typed, input) << rerun;
    }
    const Session fromFile{"it's", "10\ncat\n", "/tmp/a folder/it's.in"};
    EXPECT_EQ(rerunCommand(fromFile, context), "cat '/tmp/a folder/it'\\''s.in' | ./mine");
}

// Every mistake of the exercise's fixed behaviour fails some built-in session.
TEST(Checker, neverPassesAMistake) {
    for (const char* mode : {"signed-remainder",
                             "unsigned-bytes",
                             "probe-from-previous",
                             "probe-step-one",
                             "probe-bound-early",
                             "probe-bound-late",
                             "abort-on-stderr",
                             "duplicate-skipped",
                             "key-whole-line",
                             "size-whole-line",
                             "listing-skips-free",
                             "slope",
                             "no-last-separator",
                             "fixed-load-factor",
                             "scientific-load-factor",
                             "double-load-factor",
                             "integer-load-factor",
                             "ten-digit-load-factor",
                             "crlf",
                             "newline-after-prompt",
                             "missing-line-end",
                             "prompt-typo",
                             "counts-refused-word",
                             "lower-cases",
                             "stops-at-quit"}) {
        SCOPED_TRACE(mode);
        int failed = 0;
        for (const Session& session : builtInSessions(false)) {
            failed += check(mode, session, false).outcome != Outcome::passed;
        }
        EXPECT_GT(failed, 0);
    }
}

}  // namespace
