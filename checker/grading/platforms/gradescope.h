// results.json as Gradescope's autograder reads it.
#pragma once

#include <ostream>
#include <vector>

#include "grading/points.h"
#include "grading/student.h"

namespace checker {

// The score, the execution time, the summary as `output`, and one test per
// session (name, score, max_score, status passed or failed, that session's
// report block as output, the visibility of the points file, or visible). A submission that does not
// compile, or cannot be run, has one failed test, `compiles` or `runs`, with
// the compiler's lines or the reason, and scores 0 of its maximum. Where
// some of `sessions` are not visible, the summary speaks of the visible
// ones alone ("of the 20 sessions shown now: 18/20 points, ...").
void writeGradescope(std::ostream& out, const StudentResult& student,
                     const std::vector<Session>& sessions, const Points& points);

// results.json before grading: score 0, an output that says grading has
// started, and every session pending (score 0 of its points, no status, its
// visibility), so that a grading stopped half-way leaves a file that says so.
void writeGradescopePending(std::ostream& out, const std::vector<Session>& sessions,
                            const Points& points);

}  // namespace checker
