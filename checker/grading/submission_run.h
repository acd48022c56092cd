// One submission graded from the command line: a source file or a folder,
// or an executable whose results a course platform is to read.
#pragma once

#include <string>
#include <vector>

#include "grading/setup.h"

namespace checker {

// Builds `submission` where it is a source or a folder, runs it with `args`
// on every session, writes the report on standard output and the files
// asked for (--json, --html, --gradescope, --junit). The exit status: 0 when
// every session passed, 1 when one failed or the program does not compile,
// 2 for a usage error or a program that cannot be started.
int runSubmission(const GradingOptions& options, const std::string& submission,
                  const std::vector<std::string>& args);

}  // namespace checker
