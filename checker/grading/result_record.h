// A student's result kept beside the reports (NAME/result.record), so that a
// later run can write the class's files without grading them again: a
// student whose submission did not change keeps it.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "grading/setup.h"
#include "grading/student.h"

namespace checker {

extern const char* const recordName;  // the file's name in the student's folder

// What a result depends on besides the submission: the checker's version,
// the sessions and their input, the limits and the runs' environment, the
// sandbox, the time budget, the entry, whether the smallest inputs are
// looked for, and the compilers' variables and PATH; not the points, which
// are counted again. 16 hex digits.
std::string gradingKey(const Grading& grading);

// Writes `student` with `key`: every field but the page details, each as
// "TAG LENGTH" and a line end, its bytes, and a line end.
void writeRecord(std::ostream& out, const StudentResult& student, const std::string& key);

// Reads what writeRecord wrote into `student` (its sessions looked up by
// name in `sessions`) and scores it with `points`. False where the record is
// cut or of another shape, was written under another key, or names a
// session that `sessions` lacks or misses one.
bool readRecord(std::istream& in, const std::string& key, const Grading& grading,
                StudentResult& student);

}  // namespace checker
