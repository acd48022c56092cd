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

// The checker's version and the sessions with their input: a record
// written under other ones serves nothing. 16 hex digits.
std::string sessionsKey(const Grading& grading);

// What a result depends on besides the submission: the sessions' key, the
// limits (each where its row of limitTable() places it) and the runs'
// environment, the sandbox, the time budget, the
// entry, whether the smallest inputs are looked for, and the compilers'
// variables and PATH; not the points, which are counted again. 16 hex
// digits.
std::string gradingKey(const Grading& grading);

// The settings a student is graded under, as a class page or summary names
// them: "cpu 5 s, ..., student budget 380 s, --entry app.py".
std::string settingsLine(const Grading& grading);

// Writes `student` with both keys: every field but the page details and
// what is counted again from the points, each as "TAG LENGTH" and a line
// end, its bytes, and a line end. Of each explanation, the model's switches
// are left out: they serve only to settle the run's hints, before any
// record is written.
void writeRecord(std::ostream& out, const StudentResult& student, const std::string& key,
                 const std::string& sessions);

// Reads what writeRecord wrote into `student` (its sessions looked up by
// name in `grading.sessions`) and scores it with the points. False where
// the record is cut or of another shape, was written under other sessions,
// or under another key unless `otherSettings` (--only: the class stays
// whole, and student.otherSettings says so), or names a session that the
// sessions lack or misses one.
bool readRecord(std::istream& in, const std::string& key, const std::string& sessions,
                bool otherSettings, const Grading& grading, StudentResult& student);

}  // namespace checker
