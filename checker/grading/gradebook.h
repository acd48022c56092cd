// The grades in the CSV layout that a course platform's grade book imports.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "grading/roster.h"
#include "grading/student.h"

namespace checker {

// The column of the grade, and the grade item it becomes on the platform.
extern const char* const gradebookItem;

// Whether `roster` has what `platform` (canvas or moodle) matches students
// by; where not, `error` says which columns it looks for.
bool gradebookReady(const std::string& platform, const Roster& roster, std::string& error);

// canvas: the columns Student, ID, SIS User ID, SIS Login ID, Section and
// the grade item, a "Points Possible" row with the maximum, then a row per
// student. moodle: ID number, Email address and the grade item, a row per
// student, for an import that identifies users by email or ID number. Each
// column is filled from the roster column of the same meaning (name, id,
// sis user id, email, section, ...), empty where it has none. Only the
// students the roster names have a row; fields are written as grades.csv
// writes them (csvField), lines end in CR LF.
void writeGradebook(std::ostream& out, const std::string& platform, const Roster& roster,
                    const std::vector<StudentResult>& students);

}  // namespace checker
