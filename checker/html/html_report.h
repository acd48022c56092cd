// The checker's report as HTML: one self-contained page per run (CSS inside,
// no script, nothing fetched), and a class page that links the students'
// pages. Everything a program, a session or a file name holds is escaped.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "grading/student.h"
#include "judge/reference.h"
#include "report/report.h"

namespace checker {

// The page of one run: every failed block of failureBlocks() with the
// sessions it covers (the input typed, the two transcripts around the first
// difference, the turn's two tables where a result has its PageDetail, the
// folded probe trace, the hint, the program's standard error, the rerun
// command), then the sessions that passed. No results: a page that says so.
void writeRunPage(std::ostream& out, const RunContext& context,
                  const std::vector<SessionResult>& results);

// The class page: one row per student in name order, one column per
// session (passed, or the outcome), the score, the mistakes and a link to
// NAME/report.html.
void writeClassPage(std::ostream& out, const std::vector<StudentResult>& students,
                    const std::vector<Session>& sessions);

// NAME/report.html of class mode: the run page under the student's name and
// score, or what kept the submission from running (the compiler's lines),
// with a link to `classPage` (relative to the student's page) at the top.
void writeStudentPage(std::ostream& out, const StudentResult& student,
                      const std::string& classPage = "../../index.html");

}  // namespace checker
