// The smallest input found that shows a failed session's mistake: the
// session's input made smaller step by step (fewer words, fewer lines, a
// smaller table, shorter words, smaller bytes), each step kept only when the
// program, run on it as on any session, still makes the same mistake.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "judge/check.h"

namespace checker {

enum class ShrinkStop {
    done,       // no step made it smaller any more
    runBound,   // the runs were used up
    timeBound,  // the CPU or wall time was used up, or one run would not fit in what was left
};

struct Shrunk {
    bool found = false;  // a smaller input shows the same mistake
    Session session;     // that input, under the session's name
    std::vector<std::string> lines;  // its lines, line ends kept
    std::size_t fromLines = 0;       // how many lines the session's own input has
    Verdict verdict;                 // its first difference
    std::shared_ptr<const Recording> recording;  // what the observer kept, if any
    std::size_t runs = 0;
    double cpuSeconds = 0, wallSeconds = 0;  // of the program, over the runs
    // The CPU time the bound counts: each run's beyond the least a run took,
    // the program's start.
    double chargedSeconds = 0;
    ShrinkStop stop = ShrinkStop::done;
};

// done, run_bound, time_bound.
const char* stopName(ShrinkStop stop);

// The heading of a shrunk input: "the smallest input found that shows it
// (3 lines, from 412)".
std::string shrunkHeading(const Shrunk& shrunk);
// How many runs the search made and how it ended: "the smallest found, not
// proved the smallest: 37 runs of the program", and where a bound stopped it,
// which one. No times: a report must not change from run to run.
std::string shrunkSummary(const Shrunk& shrunk);

// Shrinks the input of `failed`, a session checkSession judged failed, by
// running `program` on smaller inputs with the limits and the sandbox of
// `options`. A candidate is kept when its verdict is the same mistake: a
// mistake that explains `failed` (as its run settled it) explains it too,
// or where none does, it first differs in the same kind of line without an
// explanation; a limit only where the session's outcome was that limit, a
// crash only by the same signal. Null for a session that passed. Example: a
// listing mistake seen first in a session of 300 words in 2,003 buckets
// gives "1\na\n".
std::shared_ptr<const Shrunk> shrinkFailure(const Program& program, const SessionResult& failed,
                                            const CheckOptions& options, bool strict,
                                            const ShrinkBudget& budget);

}  // namespace checker
