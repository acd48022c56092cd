// grades.csv: one row per student, for a spreadsheet or a course's grade book.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "roster.h"
#include "student.h"

// `field` as RFC 4180 writes it: in double quotes with its quotes doubled
// where it holds a comma, a quote, CR or LF, as it is otherwise.
// csvField("a,b") is "\"a,b\"", csvField("") is "".
std::string csvField(const std::string& field);

// The header `student,score,max_score,passed,failed,status,mistakes`, then a
// row per student in the order given, the mistakes joined by ';'. With a
// roster, its columns but the first follow `student`, from the student's
// row (empty for a student it does not name). Lines end in CR LF, as RFC
// 4180 has them.
void writeGradesCsv(std::ostream& out, const std::vector<StudentResult>& students,
                    const Roster* roster = nullptr);
