// Judges one run against the reference and explains the first difference.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "candidate.h"
#include "reference.h"

enum class Outcome { passed, wrongOutput, timeLimit, crashed, outputLimit };

// The outcome's name in reports: passed, wrong_output, time_limit, crashed,
// output_limit.
const char* outcomeName(Outcome outcome);

struct Verdict {
    Outcome outcome = Outcome::passed;
    std::size_t line = 0;  // 1-based line of the transcript shown; 0 for none
    // Both lines in visible form, cut around the difference: in double quotes,
    // "$" is a line end; \t, \r, \0 and \xNN (bytes 0x80 and above, other
    // control bytes) as in C; \\, \" and \$ stand for themselves.
    std::string expected, got;
    std::size_t caret = 0;  // column of the first differing byte in those texts
    std::string hint, note;
    // The hint's stable id (signed_remainder, load_factor_double, ...); empty
    // with no hint. Ids and their meanings: hintIds() in hints.h.
    std::string hintId;
    // Where the first difference is: banner, prompt, hash_line,
    // collision_line, probe_trace, listing, load_factor, end_of_output; empty
    // for a session that passed.
    std::string lineKind;
    std::vector<std::string> typed;     // the input lines written before the end, in visible form
    std::vector<std::string> typedRaw;  // the same lines as they were written
    // The raw lines at the difference (line ends kept), and the 0-based byte
    // column of the first difference in them.
    std::string expectedLine, gotLine;
    std::size_t column = 0;
    // The first 4 KiB of the program's standard error, and whether more was cut.
    std::string errors;
    bool errorsCut = false;
    // The failure shows only when input is typed line by line: the same input
    // given at once gives the right transcript.
    bool onlyWhenTyped = false;
    // After a difference: how the run went on with the rest of its input
    // given at once ("then exit status 0", "then killed by SIGSEGV
    // (segmentation fault)"); empty where it was not seen to end.
    std::string ending;
    double cpuSeconds = 0, wallSeconds = 0;
    double cpuBudget = 0;  // the CPU seconds the run was given
};

Verdict judge(const Session& session, const Expected& expected, const Run& run,
              const Limits& limits);

// `bytes` in the visible form, in double quotes.
std::string visible(const std::string& bytes);

// Where byte `at` of a reference transcript is: banner, prompt, hash_line,
// collision_line, probe_trace, listing, load_factor, or end_of_output past
// its end.
const char* lineKindAt(const std::string& transcript, std::size_t at);

// One line that explains the visible form, for reports.
extern const char* const visibleLegend;
