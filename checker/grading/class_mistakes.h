// The class as a whole: which mistake how many students make, and which
// submissions are the same program.
#pragma once

#include <string>
#include <vector>

#include "grading/student.h"

namespace checker {

struct ClassMistake {
    std::string id;                     // a hint id, a line kind or an outcome (mistakeOf)
    std::vector<std::string> students;  // who make it, in the order given
};

// Every mistake of `students` with the students who make it: the most made
// first, then by id. A student who did not compile or could not run makes
// none. No students, or none with a mistake: empty.
std::vector<ClassMistake> classMistakes(const std::vector<StudentResult>& students);

// Groups of two or more students whose sourcesHash is the same, each in the
// order given, the groups in the order of their first student. A fact to
// look at, not a verdict: a starting file handed out, or a tiny exercise,
// gives the same program honestly. Students without a hash are in none.
std::vector<std::vector<std::string>> identicalGroups(const std::vector<StudentResult>& students);

}  // namespace checker
