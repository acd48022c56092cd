// The top of the class page: the class's mistakes, each with its count and
// the students who make it, and the groups of identical sources; each name
// links to that student's row of the page.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "grading/student.h"

namespace checker {

// The id of the row of the student named `name` on the class page.
std::string studentRowId(const std::string& name);

// A <section> per finding that the class has (none where it has neither).
void writeClassFindings(std::ostream& out, const std::vector<StudentResult>& students);

}  // namespace checker
