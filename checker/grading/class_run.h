// Class mode: every entry of a folder is a student, graded on one pool of
// workers, with a line per student on standard output and the files that
// course platforms read in an output folder.
#pragma once

#include <string>
#include <vector>

#include "grading/setup.h"

namespace checker {

// The students of `dir`: every entry whose name does not start with a dot,
// in name order, but for the result folder `outDir` where it lies inside.
// False, with `error` set, when the folder cannot be read.
bool listStudents(const std::string& dir, std::vector<std::string>& names, std::string& error,
                  const std::string& outDir = "");

// Makes `dir` ready for a new result: it is created, or it is empty, or it
// holds an earlier result only, whose class files are removed, and unless
// `keepAll` the folders of entries no longer among `students` (the other
// students' folders stay: their records serve again). With `keepAll` (a
// regrade of some), `dir` must hold an earlier result. Anything else is
// refused. False, with `error` set, when it is refused or cannot be written.
bool prepareResultFolder(const std::string& dir, const std::vector<std::string>& students,
                         bool keepAll, std::string& error);

// Grades the class of options.classDir into options.outDir: grades.csv,
// junit.xml, class.json, index.html, and students/NAME/report.txt, results.json,
// report.html and result.record per student. A student whose
// submission's bytes did not change since its record was written under the
// same settings keeps that result; with options.only, the students named
// are graded again and all others keep theirs. The class's files are
// written from every result; with a roster grades.csv carries its columns,
// and with a gradebook its file is written too. The exit status: 0 when every student
// was graded, whatever they scored; 2 for a usage error or a result that
// cannot be written, said on standard error; 128 + N when signal N stopped
// the grading (SIGTERM, SIGINT, SIGHUP), after writing what it had, the
// students it did not finish as cannot_run.
int runClass(const GradingOptions& options);

}  // namespace checker
