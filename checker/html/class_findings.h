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

// What a mistake id of the class page means, in one sentence: a hint id
// (or two joined by + or |) by its row of the mistakes' table, a kind of
// line as a difference there that no known mistake reproduces, an outcome by
// what stopped the run. Escaped for HTML.
std::string mistakeMeaning(const std::string& id);

// A <section> per finding that the class has (none where it has neither):
// the mistakes, each id with its meaning, and the identical sources.
void writeClassFindings(std::ostream& out, const std::vector<StudentResult>& students);

}  // namespace checker
