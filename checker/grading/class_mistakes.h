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

// The mistakes one of a student's mistakes stands for: "a+b", two made
// together, is a and b; "a|b", one of two, stays as it is, and so does any
// other.
std::vector<std::string> mistakesIn(const std::string& mistake);

// Every mistake of `students` with the students who make it, a student
// counted once under each mistake it makes (mistakesIn()): the most made
// first, then by id. A student who did not compile or could not run makes
// none. No students, or none with a mistake: empty.
std::vector<ClassMistake> classMistakes(const std::vector<StudentResult>& students);

// Groups of two or more students whose sourcesHash is the same, each in the
// order given, the groups in the order of their first student. A fact to
// look at, not a verdict: a starting file handed out, or a tiny exercise,
// gives the same program honestly. Students without a hash are in none.
std::vector<std::vector<std::string>> identicalGroups(const std::vector<StudentResult>& students);

}  // namespace checker
