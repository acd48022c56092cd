// results.json as Gradescope's autograder reads it.
#pragma once

#include <ostream>

#include "points.h"
#include "student.h"

// The score, the execution time, the summary as `output`, and one test per
// session (name, score, max_score, status passed or failed, that session's
// report block as output, visibility visible). A submission that does not
// compile, or cannot be run, has one failed test, `compiles` or `runs`, with
// the compiler's lines or the reason, and scores 0 of its maximum.
void writeGradescope(std::ostream& out, const StudentResult& student, const Points& points);
