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

// What the teacher tells the grade books: which roster columns hold
// Canvas's SIS User ID and SIS Login ID (--sis-user-id, --sis-login-id;
// empty: a column of that very name, if any), and the mark of a roster
// student with no submission (--no-submission).
struct GradebookSettings {
    std::string sisUserId, sisLoginId;
    std::string noSubmission = "0";
};

// Whether `roster` has what `platform` (canvas or moodle) matches students
// by, and has the columns `settings` names; where not, `error` says what is
// missing and what to give.
bool gradebookReady(const std::string& platform, const Roster& roster,
                    const GradebookSettings& settings, std::string& error);

// canvas: the columns Student, ID, SIS User ID, SIS Login ID, Section and
// the grade item, a "Points Possible" row with the maximum, then a row per
// roster student. Student is the roster's name column (else its entry), ID
// only a column that names Canvas's own user id (canvas id, canvas user id:
// Canvas looks a row up by that first, so a registrar's number there would
// give the grade to whoever has it as Canvas's id), SIS User ID and SIS
// Login ID the columns `settings` names. moodle: ID number, Email address
// and the grade item, whose header carries the maximum ("hashtable-check
// (out of 22)"), a row per roster student, for an import that identifies
// users by email or ID number. A roster student without a result gets
// settings.noSubmission; an entry the roster does not name has no row.
// Fields are written as grades.csv writes them (csvField), lines end in CR LF.
void writeGradebook(std::ostream& out, const std::string& platform, const Roster& roster,
                    const GradebookSettings& settings, const std::vector<StudentResult>& students,
                    double maxScore);

}  // namespace checker
