// The hints against a stand-in written apart from the checker's model: each
// classic mistake is named where the program makes it, and no session of the
// run names any other; where no mistake reproduces a session, the report says
// what its transcript shows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "judge/check.h"
#include "judge/hints.h"
#include "judge/mistakes.h"
#include "judge/reference.h"
#include "judge/run_hints.h"
#include "judge/sessions.h"
#include "judge/shrink.h"
#include "report/report.h"

using namespace checker;

namespace {

CheckOptions options() {
    CheckOptions options;
#ifdef CANDIDATES_SANITIZED
    options.limits.memoryBytes = 0;
#endif
    return options;
}

// The stand-in in `mode` on every session, six at a time, its hints settled
// over the whole run as the checker does.
std::vector<SessionResult> runAll(const std::string& mode, const std::vector<Session>& sessions,
                                  const std::vector<Expected>& expected,
                                  const std::string& path = STUDENT_PROGRAM) {
    std::vector<SessionResult> results(sessions.size());
    const Program program{path, {"student", mode}, {}, {}};
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next++) < sessions.size();) {
            int error = 0;
            EXPECT_TRUE(checkSession(program, sessions[k], expected[k], options(), results[k], error));
        }
    };
    std::vector<std::thread> workers;
    for (int j = 0; j < 6; ++j) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
    settleHints(results, expected);
    return results;
}

const std::vector<Session>& battery() {
    static const std::vector<Session> sessions = [] {
        std::vector<Session> all = builtInSessions(false);
        // Mixed case, for a program that lower-cases its words.
        all.push_back({"mixed_case_words", "10\nCat\ncat\n", ""});
        return all;
    }();
    return sessions;
}

std::vector<Session> only(const Session& session) { return {session}; }

const std::vector<Expected>& batteryExpected() {
    static const std::vector<Expected> expected = [] {
        std::vector<Expected> all;
        for (const Session& session : battery()) all.push_back(expectedFor(session, false));
        return all;
    }();
    return expected;
}

const SessionResult* named(const std::vector<SessionResult>& results, const std::string& name) {
    for (const SessionResult& r : results) {
        if (r.session.name == name) return &r;
    }
    ADD_FAILURE() << "no session " << name;
    return nullptr;
}

std::size_t lines(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) count += c == '\n';
    return count;
}

// Each mistake: its hint on the session named, whose line there holds the
// fragment; no other hint anywhere in the run; a short report.
TEST(Hints, nameEachMistakeAndNoOther) {
    struct Case {
        const char* mode;
        const char* id;
        const char* session;
        const char* got;  // a part of the program's line at the first difference
    };
    const Case cases[] = {
        {"signed-remainder", "signed_remainder", "fold_with_top_bit_set", "hashed to -"},
        {"unsigned-bytes", "unsigned_bytes", "bytes_above_0x7f", "hashed to 8"},
        {"fold-no-shift", "fold_no_shift", "worked_example_cat_act", "hashed to 2"},
        {"fold-big-endian", "fold_big_endian", "worked_example_cat_act", "hashed to 2"},
        {"words-lowercased", "words_lowercased", "mixed_case_words", "hashed to 7"},
        {"probe-from-previous", "probe_from_previous", "chains_of_probes_in_seven_buckets",
         "o, , , , h, , a, "},
        {"probe-step-one", "probe_step_one", "worked_example_cat_act", ", , , , , , , cat, act, "},
        {"probe-wrap-below-m", "probe_wrapped_below_m", "worked_example_cat_act",
         ", , , act, , , , cat, "},
        {"probe-bound-early", "probe_bound_early", "slope_cycles_into_the_probe_bound",
         "Abort infinite loop"},
        {"probe-bound-late", "probe_bound_late", "slope_cycles_into_the_probe_bound",
         "probing after collision 10000 "},
        {"no-probe-bound", "no_probe_bound", "slope_cycles_into_the_probe_bound",
         "probing after collision 10000 "},
        {"collisions-from-zero", "collisions_from_zero", "worked_example_cat_act",
         "probing after collision 0 "},
        {"collision-line-each-probe", "collision_line_each_probe",
         "chains_of_probes_in_seven_buckets", "COLLISION - o collides with"},
        {"abort-on-stderr", "abort_on_stderr", "slope_cycles_into_the_probe_bound", ""},
        {"counts-refused-word", "counts_refused_word", "word_after_the_probe_bound",
         "load factor = 0.4"},
        {"duplicate-skipped", "duplicate_skipped", "word_entered_twice", "\n"},
        // It waits for a line where the reference goes on with the size line's words.
        {"size-whole-line", "size_whole_line", "words_on_the_size_line", "insert: "},
        {"key-whole-line", "key_whole_line", "several_words_on_one_line", "hashed to 1"},
        {"keys-by-pointer", "keys_by_pointer", "worked_example_cat_act", "act collides with act"},
        {"listing-skips-free", "listing_skips_free", "worked_example_cat_act", "cat, \n"},
        {"listing-one-short", "listing_one_short", "worked_example_cat_act", ", , , , , , , cat, , \n"},
        {"listing-one-long", "listing_one_long", "worked_example_cat_act", "cat, , , , \n"},
        {"no-last-separator", "no_last_separator", "worked_example_cat_act", "cat, , \n"},
        {"separator-tab", "separator_tab", "worked_example_cat_act", "\tcat\t"},
        {"separator-comma", "separator_comma", "worked_example_cat_act", ",,cat,"},
        {"separator-space", "separator_space", "worked_example_cat_act", "  cat "},
        {"table-only-at-end", "table_only_at_end", "worked_example_cat_act", "\n"},
        {"double-load-factor", "load_factor_double", "random_session_2003_buckets", "0.0"},
        {"integer-load-factor", "load_factor_integer", "worked_example_cat_act", "= 0\n"},
        {"fixed-load-factor", "load_factor_fixed", "worked_example_cat_act", "= 0.100000"},
        {"scientific-load-factor", "load_factor_scientific", "worked_example_cat_act", "e-01"},
        {"ten-digit-load-factor", "load_factor_digits", "worked_example_cat_act",
         "= 0.1000000015"},
        {"load-factor-before-insert", "load_factor_before_insert", "worked_example_cat_act",
         "= 0\n"},
        {"load-factor-distinct", "load_factor_distinct_keys", "word_entered_twice",
         "= 0.142857"},
        {"slope", "slope_spelling", "worked_example_cat_act", "with slope = 5"},
        {"crlf", "crlf_line_ends", "worked_example_cat_act", "solved)\r\n"},
        {"newline-after-prompt", "newline_after_prompt", "worked_example_cat_act", "(M): \n"},
        {"prompt-on-stderr", "prompt_on_stderr", "worked_example_cat_act", ""},
        {"missing-line-end", "line_end_missing", "worked_example_cat_act", "hashed to 7,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::vector<SessionResult> results = runAll(c.mode, battery(), batteryExpected());
        const SessionResult* shown = named(results, c.session);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->verdict.decided.hintId, c.id) << shown->verdict.decided.statement;
        EXPECT_NE(shown->verdict.shown.gotLine.find(c.got), std::string::npos)
            << visible(shown->verdict.shown.gotLine);
        for (const SessionResult& r : results) {
            if (!r.verdict.decided.hintId.empty()) {
                EXPECT_EQ(r.verdict.decided.hintId, c.id) << r.session.name;
            }
        }
        std::ostringstream report;
        writeReport(report, {}, results);
        EXPECT_LE(lines(report.str()), 30u) << report.str();
    }
}

// The mistakes of reading, made by the stand-in that reads in one way: each
// is named on the session of its class of input, and no other hint is.
TEST(Hints, nameEachMistakeOfReading) {
    struct Case {
        const char* mode;
        const char* id;
        const char* session;
    };
    const Case cases[] = {
        {"split-at-space", "split_at_space_only", "separators_and_blank_lines"},
        {"split-at-each-space", "split_at_space_only", "separators_and_blank_lines"},
        {"stops-at-empty-line", "stops_at_empty_line", "separators_and_blank_lines"},
        {"cut-at-zero", "key_cut_at_zero_byte", "bytes_that_are_not_separators"},
        {"key-as-format", "key_as_format", "digits_and_punctuation"},
        // Ways the table has no row for get no hint, though some print what a
        // row's model does on one session or another.
        {"drops-unended-line", "", "crlf_file_and_size_line_forms"},
        {"last-word-at-eof", "", "crlf_file_and_size_line_forms"},
        {"keeps-cr", "", "crlf_file_and_size_line_forms"},
        {"no-vt-ff", "", "separators_and_blank_lines"},
        {"unicode-spaces", "", "bytes_that_are_not_separators"},
        {"size-digits-only", "", "crlf_file_and_size_line_forms"},
        {"size-whole-token", "", "crlf_file_and_size_line_forms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::vector<SessionResult> results =
            runAll(c.mode, battery(), batteryExpected(), READER_PROGRAM);
        const SessionResult* shown = named(results, c.session);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->verdict.outcome, Outcome::wrongOutput);
        EXPECT_EQ(shown->verdict.decided.hintId, c.id) << shown->verdict.decided.statement;
        for (const SessionResult& r : results) {
            if (!r.verdict.decided.hintId.empty()) {
                EXPECT_EQ(r.verdict.decided.hintId, c.id) << r.session.name;
            }
        }
    }
}

// Mistakes that the table does not have get no hint, in any session, and a
// statement of what the transcript shows; sessions with the same statement
// form one block, however their lines differ.
TEST(Hints, sayWhatTheTranscriptShowsWhereNoMistakeReproducesIt) {
    struct Case {
        const char* mode;
        const char* session;
        const char* statement;
        std::size_t blocks;
    };
    const Case cases[] = {
        {"hash-polynomial", "worked_example_cat_act",
         "the number in the hash line in turn 1 (\"cat\") is 2, the reference's 7", 1},
        // One block whatever M: the listing lacks its last two entries.
        {"listing-two-short", "worked_example_cat_act",
         "the listing in turn 1 (\"cat\") ends short: it lacks \", , \" at its end; the next 5 "
         "lines are the reference's",
         1},
        {"separator-semicolon", "worked_example_cat_act",
         "the keys in the listing in turn 1 (\"cat\") are those of the reference, separated by "
         "\"; \", not \", \"; the next 5 lines are the reference's",
         1},
        {"debug-line", "worked_example_cat_act",
         "the output has a line the reference does not write, in turn 1 (\"cat\"): \"[debug] cat "
         "-> 7\"; the next 4 lines are the reference's",
         1},
        // Every hash written one up: where one turn's shown hash reads as
        // another turn's, the line still changed; it moved nowhere. One block.
        {"hash-shown-plus-one", "bytes_above_0x7f",
         "the number in the hash line in turn 1 (\"\\xC3\\xA9t\\xC3\\xA9\") is 5, the reference's 4; "
         "the next 3 lines are the reference's",
         1},
        {"no-load-factor", "worked_example_cat_act",
         "the output lacks the load factor in turn 1 (\"cat\"), \"Table load factor = 0.1\"; the "
         "next 5 lines are the reference's",
         1},
        // Nothing written, in a long session as in a short one: the output
        // stops, one block.
        {"says-nothing", "word_after_the_probe_bound",
         "the output stops where the reference goes on with the banner before the first key "
         "word, \"Hash Table - Linear Probing (Practice - solved)\"",
         1},
        // Two keys of the same length swapped in the listing.
        {"listing-keys-swapped", "worked_example_cat_act",
         "the listing in turn 2 (\"act\") reads \", , cat, , , , , act, , , \", the reference's "
         "\", , act, , , , , cat, , , \"; the next 2 lines are the reference's",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::vector<SessionResult> results = runAll(c.mode, battery(), batteryExpected());
        for (const SessionResult& r : results)
            EXPECT_EQ(r.verdict.decided.hintId, "") << r.session.name;
        const SessionResult* shown = named(results, c.session);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->verdict.decided.statement, c.statement);
        if (c.blocks > 0) {
            EXPECT_EQ(failureBlocks(results).size(), c.blocks);
        }
    }
}

// A near miss: a load factor one word behind prints 0 on the first turn, as
// an integer division does, but not on the second. Only the whole session
// tells them apart.
TEST(Hints, needTheWholeSession) {
    const Session& example = battery().front();
    const std::vector<Expected> expected = {expectedFor(example, false)};
    const std::vector<SessionResult> behind =
        runAll("load-factor-before-insert", only(example), expected);
    EXPECT_EQ(behind[0].verdict.shown.gotLine, "Table load factor = 0\n");
    EXPECT_EQ(behind[0].verdict.decided.hintId, "load_factor_before_insert");
}

// Two mistakes that print the same transcript of a session are named
// together, until another session tells them apart.
TEST(Hints, nameTogetherWhatOneSessionCannotTellApart) {
    const Session& example = battery().front();
    const std::vector<Expected> expected = {expectedFor(example, false)};
    const std::vector<SessionResult> alone = runAll("listing-one-short", only(example), expected);
    EXPECT_EQ(alone[0].verdict.decided.hintId, "listing_one_short|no_last_separator");
    EXPECT_NE(alone[0].verdict.decided.hint.find("lacks its last bucket"), std::string::npos);
    EXPECT_NE(alone[0].verdict.decided.hint.find("lacks its last \", \""), std::string::npos);
    const std::vector<SessionResult> all =
        runAll("listing-one-short", battery(), batteryExpected());
    EXPECT_EQ(all[0].verdict.decided.hintId, "listing_one_short");
}

// Two mistakes at once: both named, where the model with both prints the
// session (one decimal in fixed notation is both a notation and a precision).
TEST(Hints, nameTwoMistakesMadeTogether) {
    struct Case {
        const char* mode;
        const char* session;
        const char* id;
    };
    const Case cases[] = {
        {"slope-and-integer-load-factor", "worked_example_cat_act",
         "load_factor_integer+slope_spelling"},
        {"load-factor-one-decimal", "load_factor_one_third", "load_factor_fixed+load_factor_digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::vector<SessionResult> results = runAll(c.mode, battery(), batteryExpected());
        const SessionResult* shown = named(results, c.session);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->verdict.decided.hintId, c.id);
        EXPECT_NE(shown->verdict.decided.hint.find("two mistakes together"), std::string::npos);
    }
}

// The ids for one input and one whole output, as a shrunk input keeps them.
TEST(Hints, idsForOneOutput) {
    const Session session{"cat_act", "10\ncat\nact\n", ""};
    std::string output = expectedFor(session, true).out;
    EXPECT_EQ(hintIdsFor(session, output), std::vector<std::string>{});
    output.replace(output.find("slobe"), 5, "slope");
    EXPECT_EQ(hintIdsFor(session, output), std::vector<std::string>{"slope_spelling"});
    output.replace(output.find("0.2"), 3, "0.3");
    EXPECT_EQ(hintIdsFor(session, output), std::vector<std::string>{});
}

// A mistake's model explains a difference its judged part holds: where its
// input ends before the difference, what it prints after is not judged, and
// it explains nothing there, however it goes on. Words on the size line,
// read with it as one line: with a word on the next line, its hash is where
// the two depart. Without one, the model's input ends right at the
// difference: it explains it only where the program ends its input as the
// model does there (its line end), not where the program writes something
// else or nothing.
TEST(Hints, explainOnlyWhatTheirJudgedPartHolds) {
    struct Case {
        const char* input;
        const char* lastByte;  // what the program's last byte becomes; null: kept
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"10 cat\ndog\n", nullptr, {"size_whole_line", "key_whole_line"}},
        {"10 cat\n", nullptr, {"size_whole_line", "key_whole_line"}},
        {"10 cat\n", "", {}},
        {"10 cat\n", "x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + (c.lastByte ? " ending in [" + std::string(c.lastByte) + "]" : ""));
        const Session session{"words_on_the_size_line", c.input, ""};
        FILE* student = popen(("printf '" + std::string(c.input) + "' | " STUDENT_PROGRAM
                               " size-whole-line").c_str(), "r");
        ASSERT_NE(student, nullptr);
        std::string output;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, student)) > 0;)
            output.append(buffer, n);
        pclose(student);
        if (c.lastByte) output = output.substr(0, output.size() - 1) + c.lastByte;
        ASSERT_NE(output, expectedFor(session, false).out);
        EXPECT_EQ(hintIdsFor(session, output), c.ids);
    }
}

// Every row of the table has an id of its own and a sentence; every id is
// meant for one row.
TEST(Hints, tableRowsAreWhole) {
    for (const Mistake& row : mistakes()) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(mistakeNamed(row.id), &row);
        EXPECT_GT(std::string(row.sentence).size(), 20u);
        EXPECT_EQ(row.apply == nullptr, row.forms == 0);
    }
}

}  // namespace

// A block without a hint keeps a smaller input that shows the same statement,
// even where a mistake's model explains that input by itself: two buckets
// short is, in a table of one bucket, what one bucket short prints too.
TEST(Hints, smallestInputOfAStatementMayHaveAModel) {
    const std::vector<SessionResult> results =
        runAll("listing-two-short", battery(), batteryExpected());
    const SessionResult* shown = named(results, "worked_example_cat_act");
    ASSERT_NE(shown, nullptr);
    const Verdict& v = shown->verdict;
    ASSERT_EQ(v.decided.hintId, "");
    ASSERT_EQ(v.decided.statementKey, "changed_listing_cut");
    const Program program{STUDENT_PROGRAM, {"student", "listing-two-short"}, {}, {}};
    const auto shrunk = shrinkFailure(program, *shown, options(), false, ShrinkBudget{});
    ASSERT_TRUE(shrunk && shrunk->found);
    EXPECT_EQ(shrunk->lines, (std::vector<std::string>{"1\n", "a\n"}));
    EXPECT_EQ(shrunk->verdict.decided.statementKey, v.decided.statementKey);
    EXPECT_FALSE(shrunk->verdict.decided.explanations.empty()) << shrunk->verdict.decided.statement;
}
