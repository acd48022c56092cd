// One student of a class, graded: how the submission was built and what
// each session gave.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report.h"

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
    double seconds = 0;  // wall time of the build and every session
};
