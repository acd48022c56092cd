// grades.csv: one row per student, for a spreadsheet or a course's grade book.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "grading/roster.h"
#include "grading/student.h"

namespace checker {

// `field` as RFC 4180 writes it: in double quotes with its quotes doubled
// where it holds a comma, a quote, CR or LF, as it is otherwise. A field that
// starts with =, +, -, @, a tab or CR, which a spreadsheet would take for a
// formula, gets a leading ' first, so that it shows as text.
// csvField("a,b") is "\"a,b\"", csvField("=1+1") is "'=1+1", csvField("") is "".
std::string csvField(const std::string& field);

// The header `student,score,max_score,passed,failed,status,mistakes`, then a
// row per student in the order given, the mistakes joined by ';'; a name
// with control bytes in it in the visible form, as a terminal shows it. With
// a roster, its columns but the first follow `student`, from the student's
// row (empty for a student it does not name). Lines end in CR LF, as RFC
// 4180 has them.
void writeGradesCsv(std::ostream& out, const std::vector<StudentResult>& students,
                    const Roster* roster = nullptr);

}  // namespace checker
