// The lines that end a class run on standard output: the counts, the
// class's mistakes, the identical sources and the roster's gaps.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "grading/roster.h"
#include "grading/student.h"

namespace checker {

// "6 students graded: 3 with full marks, 1 that does not compile".
std::string summaryLine(const std::vector<StudentResult>& students);

// After the students' lines: how many of `students` were kept from an
// earlier run (all but the `graded` of this one), those of them graded
// under other settings than this run's, the summary line of all `students`, a line per
// mistake ("mistake time_limit: 2 students: farah.cpp, gus.cpp"), a line per
// group of identical sources, and with a roster the entries it does not
// name, its rows without an entry, and the entries it names by a rule other
// than the same bytes, by rule ("matched to the roster without its
// extension: alice.cpp").
void printClassSummary(std::ostream& out, const std::vector<StudentResult>& students,
                       std::size_t graded, const Roster* roster);

}  // namespace checker
