// class.json: every student of a class run, for graders' own scripts.
#pragma once

#include <ostream>
#include <vector>

#include "grading/student.h"

namespace checker {

// One student as a JSON object, without a line end: its name, status,
// score, max_score, mistakes, compiler_output and why (null where they do
// not apply), then the fields of the one-program JSON (jsonResults).
std::string studentJson(const StudentResult& student);

// {"students": [...], "mistakes": {ID: [STUDENT...]}, "identical": [[STUDENT...]]}:
// studentJson of each in the order given, the class's mistakes the most
// made first, and the groups of identical sources (class_mistakes.h).
void writeClassJson(std::ostream& out, const std::vector<StudentResult>& students);

}  // namespace checker
