// One student of a class, graded: how the submission was built and what
// each session gave.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "grading/points.h"
#include "report/report.h"

namespace checker {

enum class StudentStatus { graded, compileError, cannotRun };

// graded, compile_error, cannot_run.
const char* statusName(StudentStatus status);

struct StudentResult {
    std::string name;  // the entry of the class folder
    StudentStatus status = StudentStatus::graded;
    std::string buildOutput;  // a compile error: the compiler's first 30 lines
    std::string why;          // cannot_run: what went wrong
    RunContext context;
    std::vector<SessionResult> results;  // one per session, in session order
    double score = 0, maxScore = 0;
    std::size_t passed = 0, failed = 0;
    // The distinct mistakes, in session order: the hint id, or where no hint
    // applies the kind of line of the first difference.
    std::vector<std::string> mistakes;
    double seconds = 0;  // wall time of the build and every session, not the waits between
    double budget = 0;   // the wall time its sessions may take together
    std::size_t notRun = 0;  // sessions left out once the budget was spent
    // submission_hash.h: whether the submission changed since it was graded,
    // and which others are the same program (empty where there is none).
    std::string bytesHash, sourcesHash;
    // The settings it was graded under (settingsLine()), and whether they
    // are not this run's: a result kept by --only from a run of other
    // settings.
    std::string settings;
    bool otherSettings = false;
};

// The note of a session left out once the student's sessions together took
// `budget` seconds: "not run: the student's time budget of 380 s was spent".
std::string budgetNote(double budget);

// What a failed session counts as among a student's mistakes: its hint id
// ("a+b" for two made together); where no hint applies, the key of what the
// alignment of the two transcripts states for wrong_output (missing_listing),
// else the outcome (time_limit, crashed, output_limit, or wrong_output where
// nothing is stated). Never a guess from the kind of line alone. Empty for a
// session that passed.
std::string mistakeOf(const Verdict& verdict);

// Fills in the score, the maximum, the counts, the mistakes and notRun from
// `student.results` (one per session of `sessions`, or none for a student
// that was not graded, who scores 0 of the same maximum and fails them all).
void scoreStudent(StudentResult& student, const std::vector<Session>& sessions,
                  const Points& points);

// A score as reports print it: 12, or 12.5 with fractional points.
std::string pointsText(double points);

// One line on how the student did, for summaries: "12/19 points, 12 of 19
// sessions passed; mistakes: signed_remainder, listing", "0/19 points: does
// not compile", "0/19 points: cannot run: WHY"; where sessions were left
// out, "; 4 sessions not run: the time budget of 380 s was spent".
std::string studentSummary(const StudentResult& student);

// The text report of one student: the report of its sessions, or, for one
// that was not run, the compiler's lines or the reason under a FAIL line;
// either way ending in the line "N passed, K failed".
void writeStudentReport(std::ostream& out, const StudentResult& student);

}  // namespace checker
