// Class mode: every entry of a folder is a student, graded on one pool of
// workers, with a line per student on standard output and the files that
// course platforms read in an output folder.
#pragma once

#include <string>
#include <vector>

#include "setup.h"

// The students of `dir`: every entry whose name does not start with a dot,
// in name order, but for a folder of earlier results. False, with `error`
// set, when the folder cannot be read.
bool listStudents(const std::string& dir, std::vector<std::string>& names, std::string& error);

// Makes `dir` ready for a new result: it is created, or it is empty, or it
// holds an earlier result only (which is removed); anything else is refused.
// False, with `error` set, when it is refused or cannot be written.
bool prepareResultFolder(const std::string& dir, const std::vector<std::string>& students,
                         std::string& error);

// Grades the class of options.classDir into options.outDir: grades.csv,
// junit.xml, class.json, index.html, and NAME/report.txt, NAME/results.json
// and NAME/report.html per student. The exit status: 0 when every student
// was graded, whatever they scored; 2 for a usage error or a result that
// cannot be written, said on standard error.
int runClass(const GradingOptions& options);
