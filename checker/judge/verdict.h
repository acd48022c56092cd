// Judges one run against the reference and explains the first difference.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/visible.h"
#include "judge/hints.h"
#include "judge/line_kind.h"
#include "judge/reference.h"
#include "run/candidate.h"

namespace checker {

enum class Outcome { passed, wrongOutput, timeLimit, crashed, outputLimit };

// The outcome's name in reports: passed, wrong_output, time_limit, crashed,
// output_limit.
const char* outcomeName(Outcome outcome);
// The outcome of that name; nothing for a name no outcome has.
std::optional<Outcome> outcomeNamed(std::string_view name);

// What the judge decided of a run: why it failed, as far as anything tells.
struct Decision {
    std::string hint, note;
    // The hint's stable id (signed_remainder, load_factor_double, ...; "a+b"
    // for two mistakes together, "a|b" for either); empty with no hint. Ids
    // and their meanings: hintIds() in hints.h.
    std::string hintId;
    // The mistakes whose model prints this session's transcript, as far as
    // the run as a whole tells (settleHints() in run_hints.h).
    std::vector<Explanation> explanations;
    // Without a hint: what the transcript shows where it first differs, and
    // a key that is the same for the same finding in any session.
    std::string statement, statementKey;
    // Where the first difference is: a kind of line of lineKindAt(); none
    // for a session that passed.
    LineKind lineKind = LineKind::none;
    // The byte of the reference's transcript where the program's first
    // departs from it; npos for none (a passed session).
    std::size_t departure = std::string::npos;
    // The failure shows only when input is typed line by line: the same input
    // given at once gives the right transcript.
    bool onlyWhenTyped = false;
};

// What a report shows of the first difference and of what led to it.
struct Shown {
    std::size_t line = 0;  // 1-based line of the transcript shown; 0 for none
    // Both lines in visible form, cut around the difference: in double quotes,
    // "$" is a line end; \t, \r, \0 and \xNN (bytes 0x80 and above, other
    // control bytes) as in C; \\, \" and \$ stand for themselves.
    std::string expected, got;
    std::size_t caret = 0;              // column of the first differing byte in those texts
    std::vector<std::string> typed;     // the input lines written before the end, in visible form
    std::vector<std::string> typedRaw;  // the same lines as they were written
    // The raw lines at the difference (line ends kept), and the 0-based byte
    // column of the first difference in them.
    std::string expectedLine, gotLine;
    std::size_t column = 0;
    // After a difference: how the run went on with the rest of its input
    // given at once ("then exit status 0", "then killed by SIGSEGV
    // (segmentation fault)"); empty where it was not seen to end.
    std::string ending;
};

// What the run measured that the verdict keeps.
struct Measured {
    // The first Limits::errorsKept bytes of the program's standard error, and
    // whether more was cut.
    std::string errors;
    bool errorsCut = false;
    double cpuSeconds = 0, wallSeconds = 0;
    double cpuBudget = 0;  // the CPU seconds the run was given
};

struct Verdict {
    Outcome outcome = Outcome::passed;
    Decision decided;
    Shown shown;
    Measured measured;
    // The ids of every mistake that explains this session, for drawing.
    std::vector<std::string> mistakeIds() const;
    // What a class counts this session's block under: each mistake of its
    // hint (mistakes() has its sentence), else the key of its statement
    // (statementKinds() has its meaning); empty for neither, as for a
    // crash or a time limit, which only their outcome names.
    std::vector<std::string> countedIds() const;
};

Verdict judge(const Session& session, const Expected& expected, const Run& run,
              const Limits& limits);

}  // namespace checker
