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
    std::vector<std::string> typed;  // the input lines written before the end
};

Verdict judge(const Session& session, const Expected& expected, const Run& run,
              const Limits& limits);

// One line that explains the visible form, for reports.
extern const char* const visibleLegend;
